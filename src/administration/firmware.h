// The device's two firmware images: the list with the booted and the bootable
// image, the choice of the image for the next boot, and the installation of
// an uploaded image.
#pragma once

#include "core/json.h"

// Images 1 and 2 as {"imageId", "version", "date_time", "active",
// "after_reboot"}; {"error": {"message"}} when an index cannot be read.
json get_firmware_images();

// Makes image the bootable image. On success "data.message" of the reply is
// the file manager's text (when it gave one); on failure the reply is a 400
// error with that text.
bool cfg_mgr_set_firmware(unsigned int image, json& resp);

bool rpc_administration_firmware_get(json const& req, json& resp);
bool rpc_administration_firmware_put(json const& req, json& resp);
bool rpc_administration_firmware_copy(json const& req, json& resp);
