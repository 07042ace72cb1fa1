/*
 * Keeps one board-type library context for the whole process and copies the library's arrays and
 * linked lists into vectors. getWlcbtCtx reaches the context through a function-local static,
 * which a namespace-scope object touches at load so that the allocation happens then; a failed
 * allocation is tried again on later calls.
 */
#include "classes/wlcbt-context-wrapper.h"

#include "core/log.h"

namespace nweb {

wlcbt_context_wrapper::wlcbt_context_wrapper() : ctx_(wlcbt_alloc_context()) {}

wlcbt_context_wrapper::~wlcbt_context_wrapper() { wlcbt_free_context(ctx_); }

wlcbt_context_t* wlcbt_context_wrapper::getInstance() {
    if (ctx_ == nullptr) {
        ctx_ = wlcbt_alloc_context();
        if (ctx_ == nullptr) WEB_LOG_ERROR("error getting wlcbt context");
    }
    return ctx_;
}

namespace {

// Built on first use, released at unload.
wlcbt_context_wrapper& library_context() {
    static wlcbt_context_wrapper wrapper;
    return wrapper;
}

// First use when the library is loaded, whatever the order of the other initialisers.
struct allocate_at_load {
    allocate_at_load() { library_context(); }
} g_allocate_at_load;

}  // namespace

wlcbt_context_t* getWlcbtCtx() { return library_context().getInstance(); }

}  // namespace nweb

void fill_vector_from_wlcbt_array(wlcbt_array_t const* array, std::vector<int32_t>& values) {
    if (array == nullptr || array->values == nullptr || array->count == 0) return;
    values.insert(values.end(), array->values, array->values + array->count);
}

void fill_vector_from_wlcbt_list(wlcbt_list_t const* list, std::vector<std::string>& texts) {
    // Each text is copied, so the strings outlive the list; a node's text must not be null.
    for (wlcbt_list_t const* node = list; node != nullptr; node = node->next) texts.emplace_back(node->text);
}
