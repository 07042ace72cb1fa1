// libcategories.so: the content-filter categories, from
// <device root>/etc/names/categories.
#include "numbered_names.h"

extern "C" {
int lcat_get_last_category() { return numbered_names::last("categories"); }
char const* lcat_get_category_name(int number) { return numbered_names::name("categories", number); }
}
