// libdpi_apps.so: the applications the traffic classifier knows, from
// <device root>/etc/names/applications.
#include "numbered_names.h"

extern "C" {
int ldpi_apps_get_last_app() { return numbered_names::last("applications"); }
char const* ldpi_apps_get_app_name(int number) { return numbered_names::name("applications", number); }
}
