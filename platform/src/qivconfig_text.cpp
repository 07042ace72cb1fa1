/*
 * Turns protocol numbers, dates and times of day into text, and a date-time record into a struct
 * tm. Records are checked for range before anything is formatted or converted, so the fixed-size
 * local buffers are large enough and no impossible date gets through.
 */
#include "qivconfig_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "text_out.h"

namespace {

using platform_text::fail;
using platform_text::put_text;

struct protocol_name {
    network_ip_protocol_e value;
    char const* name;
};

const protocol_name kProtocols[] = {
    {1, "icmp"}, {2, "igmp"}, {4, "ipip"},       {6, "tcp"},   {17, "udp"},  {41, "ipv6"},  {47, "gre"},
    {50, "esp"}, {51, "ah"},  {58, "ipv6-icmp"}, {89, "ospf"}, {103, "pim"}, {112, "vrrp"}, {132, "sctp"},
};

bool days_fit(QIVconfig_date_time_s const* rec) {
    // February has 29 here; the leap-year test below rejects that day in other years.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (rec->month < 1 || rec->month > 12 || rec->day < 1 || rec->day > kDays[rec->month - 1]) return false;
    if (rec->month == 2 && rec->day == 29) {
        unsigned y = rec->year;
        // Centuries are leap years only when divisible by 400: 2000 is one, 1900 is not.
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        if (!leap) return false;
    }
    return true;
}

bool in_range(QIVconfig_date_time_s const* rec) {
    // The null test must stay first, since the later terms read the record.
    return rec != nullptr && rec->year >= 1900 && rec->year <= 9999 && days_fit(rec) && rec->hour < 24 &&
           rec->minute < 60 && rec->second < 60;
}

}  // namespace

int QIVconfig_stringize_ip_protocol(network_ip_protocol_e protocol, char* buf, size_t len) {
    if (protocol > 255) return fail(buf, len);
    for (auto const& p : kProtocols) {
        if (p.value == protocol) return put_text(p.name, buf, len);
    }
    // A number without a table entry is written in decimal, so 99 gives "99".
    return put_text(std::to_string(protocol), buf, len);
}

int QIVconfig_date_time_stringize(QIVconfig_date_time_s const* rec, char* buf, size_t len) {
    if (!in_range(rec)) return fail(buf, len);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", rec->year, rec->month, rec->day, rec->hour,
                  rec->minute, rec->second);
    return put_text(text, buf, len);
}

int QIVconfig_time_stringize(QIVconfig_time_s const* rec, char* buf, size_t len) {
    if (rec == nullptr || rec->hour > 23 || rec->minute > 59) return fail(buf, len);
    // "23:59" needs six bytes with its NUL.
    char text[8];
    std::snprintf(text, sizeof text, "%02u:%02u", rec->hour, rec->minute);
    return put_text(text, buf, len);
}

int QIVconfig_date_time_to_date(QIVconfig_date_time_s const* rec, struct tm* out) {
    if (out == nullptr || !in_range(rec)) return -1;
    std::memset(out, 0, sizeof *out);
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    out->tm_year = rec->year - 1900;
    out->tm_mon = rec->month - 1;
    out->tm_mday = rec->day;
    out->tm_hour = rec->hour;
    out->tm_min = rec->minute;
    out->tm_sec = rec->second;
    // A negative value leaves it to mktime to work out whether daylight saving applies; tm_wday
    // and tm_yday stay 0 from the memset.
    out->tm_isdst = -1;
    return 0;
}
