// The controller's journal settings that the file manager protects: the
// singleton "wlc-journals" with the meta path of the journal storage.
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::fm {
namespace {

module const journal_family("journal settings", [] {
    cfg::node_desc d = cfg::object_desc();
    d.attrs = {cfg::text_attr("storage", 1023)};
    cfg::register_family("wlc-journals", std::move(d));
});

}  // namespace
}  // namespace devsim::fm
