// Text forms of messages and date-times, and whole-message comparison.
#include "TtGameLib/NetMsg.h"

#include <cinttypes>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

#include "TtGameLib/NetMsgTypes.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns fields, date-times and result codes into text, parses date-time text back into UTC seconds
// and microseconds, and compares whole messages. Both getValueText and dump take field values from
// valueText, except that dump writes blobs itself; valueText passes integer types to
// NetMsgIntegerText and date-times to localTimeText. Date-time fields therefore show as local time
// there, while ToText and Format break the same seconds down as UTC. For a nested message dump
// calls itself one level deeper.
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct tm brokenDown(int64_t seconds, bool local)
{
    struct tm tm
    {
    };
    const time_t t = static_cast<time_t>(seconds);
    // The _r variants fill the local tm, so concurrent callers share no static buffer. They fail
    // when the year does not fit in tm_year; the fallback is then 1970-01-01 00:00:00, as a zeroed
    // tm would have day 0.
    const bool ok = local ? localtime_r(&t, &tm) != nullptr : gmtime_r(&t, &tm) != nullptr;
    if (!ok) {
        tm = {};
        tm.tm_mday = 1;
        tm.tm_year = 70;
    }
    return tm;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 10 and 11 of the previous year, which puts the leap day
    // at the end of the counted year.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: y = -1 gives era -1 and
    // yoe 399, so yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on March 1. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306;
    // doe is then 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The seconds as local time in the 24-character weekday-month-day-time-year
// form, followed by a line end.
std::string localTimeText(int64_t seconds)
{
    const struct tm tm = brokenDown(seconds, true);
    char buf[80];
    // The width in %3d supplies the space before the day, so day 1 prints as "Jan  1" and the
    // columns stay aligned.
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kWeekdays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  1900 + tm.tm_year);
    return buf;
}

const char* displayName(const NetMsgField& f)
{
    return f.hasName() ? f.getName() : "(unnamed)";
}

// The value of a field in the text forms; nested messages have none.
std::string valueText(const NetMsgField& f)
{
    // Integer types are settled through the shared type table, so the switch needs only the
    // remaining types; a nested message ends in its default.
    if (NetMsgScalar(f.getType()).integer)
        return NetMsgIntegerText(f, 0);
    switch (f.getType()) {
        case NETMSG_F32:
            return ttFormatFixed(f.floatValue());
        case NETMSG_F64:
            return ttFormatGeneral(f.doubleValue());
        case NETMSG_DT:
            return localTimeText(f.dtValue().seconds);
        case NETMSG_STRING:
            return f.textValue();
        case NETMSG_OPAQUE:
            return "opaque";
        case NETMSG_BOOL:
            return f.boolValue() ? "true" : "false";
        default:
            return "<unknown>";
    }
}

// The type name after the value in dump lines; null where none follows.
const char* dumpSuffix(uint8_t type)
{
    // Date-times are not in the scalar table, so their suffix is named here; strings, blobs and
    // nested messages get null from the table.
    if (type == NETMSG_DT)
        return "dt";
    return NetMsgScalar(type).suffix;
}

}  // namespace

std::string NetMsgDt::ToText() const
{
    const struct tm tm = brokenDown(seconds, false);
    char buf[120];
    // The six-digit micros match how FromText reads a fraction: 5 is written as ".000005" and read
    // back as 5. The closing "z" is read there as the zone, with no offset.
    std::snprintf(buf, sizeof buf, "%4d-%02d-%02d%c%02d:%02d:%02d.%06dz", 1900 + tm.tm_year,
                  tm.tm_mon + 1, tm.tm_mday, ' ', tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
    return buf;
}

std::string NetMsgDt::Format(const char* format) const
{
    const struct tm tm = brokenDown(seconds, false);
    std::ostringstream os;
    // The classic locale keeps month and weekday names independent of the process's global locale.
    os.imbue(std::locale::classic());
    os << std::put_time(&tm, format ? format : "");
    std::string s = os.str();
    if (s.size() > 255)
        s.resize(255);
    return s;
}

NetMsgDt NetMsgDt::FromText(const char* text)
{
    // sscanf stops at the first mismatch and leaves the later variables at these values, so a date
    // alone means midnight UTC. Null text gives January 1 of year 0, as month and day are raised
    // to 1 below.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offHours = 0, offMinutes = 0;
    char sign = 'z';
    char frac[16] = "";
    if (text) {
        // The fraction is read as its digits, so ".5" gives 5 microseconds.
        std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d.%9[0-9]%1c%2d:%2d", &year, &month, &day, &hour,
                    &minute, &second, frac, &sign, &offHours, &offMinutes);
    }
    int64_t usecs = 0;
    for (const char* p = frac; *p; ++p)
        usecs = usecs * 10 + (*p - '0');
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    // The calendar fields are the time in the written zone: "z" is UTC, an
    // offset "+hh:mm" means the zone runs that far ahead of UTC.
    int64_t secs =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
        hour * 3600 + minute * 60 + second;
    const int64_t offset = offHours * 3600 + offMinutes * 60;
    // Example: 02:00 written with "+02:00" has offset 7200, and subtracting it gives 00:00 UTC.
    if (sign == '+')
        secs -= offset;
    else if (sign == '-')
        secs += offset;
    return NetMsgDt(secs, static_cast<int32_t>(usecs % 1000000));
}

const char* NetMsgResultText(NetMsgResult result)
{
    switch (result) {
        case NETMSG_OK:
            return "OK";
        case NETMSG_NOT_FOUND:
            return "No such field";
        case NETMSG_BUFFER_TOO_SMALL:
            return "Output buffer too small";
        case NETMSG_BAD_FORMAT:
            return "Badly composed message";
        case NETMSG_BAD_INDEX:
            return "Field index out of range";
        case NETMSG_WRONG_TYPE:
            return "Field of another type";
        case NETMSG_WRONG_SIGN:
            return "Integer field of the other signedness";
    }
    // Reached only by a value outside the listed codes, such as an integer cast to the enum.
    return "Unknown message result";
}

std::ostream& operator<<(std::ostream& out, NetMsgResult result)
{
    return out << NetMsgResultText(result) << " (" << static_cast<int>(result) << ")";
}

std::string NetMsg::getValueText(const char* name, const char* def, uint16_t tag) const
{
    const NetMsgField* f = findField(name, tag);
    // The default stands in only for an absent field; a field that is present but has no text form
    // still gives valueText's placeholder.
    if (!f)
        return def ? def : "";
    return valueText(*f);
}

void NetMsg::dump(std::ostream& out, int depth) const
{
    const std::string indent(depth > 0 ? 2 * depth : 0, ' ');
    for (const NetMsgField& f : m_fields) {
        const char* name = displayName(f);
        out << indent;
        if (f.getType() == NETMSG_MSG) {
            out << name << ":" << std::endl;
            // A nested field without a message prints just its name line.
            if (f.msgValue())
                f.msgValue()->dump(out, depth + 1);
            continue;
        }
        // A blob shows its length in place of the value text.
        const std::string value =
            f.getType() == NETMSG_OPAQUE
                ? "Blob of length " + std::to_string(static_cast<int>(f.blobLength()))
                : valueText(f);
        const char* suffix = dumpSuffix(f.getType());
        char buf[4000];
        // Longer text is cut to 3999 characters, suffix included; the length is streamed
        // separately and so still appears.
        std::snprintf(buf, sizeof buf, "%s = %s%s%s", name, value.c_str(), suffix ? " " : "",
                      suffix ? suffix : "");
        out << buf << "  len: " << f.getSize() << std::endl;
    }
}

std::string NetMsgIntegerText(const NetMsgField& field, int minWidth)
{
    // A 64-bit value needs at most 20 characters, so minWidth decides whether the text fits; keep
    // it at 31 or below. With minWidth 3, 7 gives "007" and -7 gives "-07".
    char buf[32];
    if (NetMsgScalar(field.getType()).isSigned)
        std::snprintf(buf, sizeof buf, "%0*" PRId64, minWidth, field.signedValue());
    else
        std::snprintf(buf, sizeof buf, "%0*" PRIu64, minWidth, field.unsignedValue());
    return buf;
}

bool NetMsg::equals(const NetMsg& o) const
{
    // Fields are matched by name and tag, not by position, so order does not matter. The loop
    // looks only at this message's fields; the count check catches extra ones in the other.
    if (getFieldCount() != o.getFieldCount())
        return false;
    for (const NetMsgField& f : m_fields) {
        const NetMsgField* other = o.findField(f.getName(), f.getTag());
        if (!other || f.differs(*other))
            return false;
    }
    return true;
}
