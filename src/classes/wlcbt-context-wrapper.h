// The process-wide context of the board-type library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wlcbt.h"

namespace nweb {

// Holds one board-type context: allocated on construction, allocated again on
// use while it is null, released on destruction.
class wlcbt_context_wrapper {
public:
    wlcbt_context_wrapper();
    ~wlcbt_context_wrapper();
    wlcbt_context_wrapper(wlcbt_context_wrapper const&) = delete;
    wlcbt_context_wrapper& operator=(wlcbt_context_wrapper const&) = delete;

    // The context, or null (logged) when the library cannot provide one.
    wlcbt_context_t* getInstance();

private:
    wlcbt_context_t* ctx_;
};

// The context of the library-wide wrapper, or null.
wlcbt_context_t* getWlcbtCtx();

}  // namespace nweb

// Appends the array's values in order; a null array or pointer, or a count of 0, appends nothing.
void fill_vector_from_wlcbt_array(wlcbt_array_t const* array, std::vector<int32_t>& values);
// Appends the texts of the list in order; a null list appends nothing.
void fill_vector_from_wlcbt_list(wlcbt_list_t const* list, std::vector<std::string>& texts);
