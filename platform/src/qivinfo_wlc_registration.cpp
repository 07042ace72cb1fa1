// Texts of the information library's VAP records.
#include "qivinfo_wlc_registration.h"

#include "wlcbt_vocabulary.h"

const char* QIVinfo_wlc_connected_ap_vap_band_stringize(uint32_t band) {
    return wlcbt_word_text(wlcbt_words::of(wlcbt_words::band), band);
}
