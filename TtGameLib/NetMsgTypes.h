// NetMsgTypes: the table of the fixed-size field types (integers, floats,
// bool) that the message code, its text forms and the list keys share, the
// value-by-width template of the in-memory form, and the decimal text of
// integer fields.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "TtGameLib/NetMsg.h"

struct NetMsgScalarType
{
    uint8_t code;
    uint8_t width;       // bytes of the value in memory, and on the wire when onWire
    bool onWire;         // false for the float types, which travel without value bytes
    bool integer;        // NETMSG_I8 .. NETMSG_U64
    bool isSigned;       // the signed integer types
    const char* suffix;  // the type's name at the end of dump lines
};

inline constexpr NetMsgScalarType kNetMsgScalarTypes[] = {
    {NETMSG_I8, 1, true, true, true, "i8"},       {NETMSG_U8, 1, true, true, false, "u8"},
    {NETMSG_I16, 2, true, true, true, "i16"},     {NETMSG_U16, 2, true, true, false, "u16"},
    {NETMSG_I32, 4, true, true, true, "i32"},     {NETMSG_U32, 4, true, true, false, "u32"},
    {NETMSG_I64, 8, true, true, true, "i64"},     {NETMSG_U64, 8, true, true, false, "u64"},
    {NETMSG_F32, 4, false, false, false, "f32"},  {NETMSG_F64, 8, false, false, false, "f64"},
    {NETMSG_BOOL, 1, true, false, false, "bool"},
};

namespace netmsg_detail {
// kNetMsgScalarTypes indexed by type code; the other codes have an entry of
// width 0 with every flag false and no suffix.
constexpr std::array<NetMsgScalarType, 256> ScalarsByCode()
{
    std::array<NetMsgScalarType, 256> byCode{};
    for (const NetMsgScalarType& type : kNetMsgScalarTypes)
        byCode[type.code] = type;
    return byCode;
}
inline constexpr std::array<NetMsgScalarType, 256> kScalarsByCode = ScalarsByCode();
}  // namespace netmsg_detail

// The entry of a type code: that of a fixed-size type, or for the other codes
// one of width 0 with every flag false and no suffix.
inline const NetMsgScalarType& NetMsgScalar(uint8_t type)
{
    return netmsg_detail::kScalarsByCode[type];
}

// Calls f with a zero of the unsigned integer type of width bytes (1, 2, 4;
// any other width means 8) and returns what it returns.
template <class F>
auto NetMsgByWidth(uint32_t width, F&& f)
{
    switch (width) {
        case 1:
            return f(uint8_t{0});
        case 2:
            return f(uint16_t{0});
        case 4:
            return f(uint32_t{0});
        default:
            return f(uint64_t{0});
    }
}

// The value held in memory at p as the native unsigned integer of width bytes.
inline uint64_t NetMsgLoadNative(const void* p, uint32_t width)
{
    return NetMsgByWidth(width, [p](auto word) -> uint64_t {
        std::memcpy(&word, p, sizeof word);
        return word;
    });
}

// Stores v at p as the native unsigned integer of width bytes (cut to width).
inline void NetMsgStoreNative(void* p, uint64_t v, uint32_t width)
{
    NetMsgByWidth(width, [p, v](auto word) {
        word = static_cast<decltype(word)>(v);
        std::memcpy(p, &word, sizeof word);
    });
}

// The decimal text of an integer field's value, padded with zeros to at
// least minWidth characters (the sign counts); 0 pads nothing.
std::string NetMsgIntegerText(const NetMsgField& field, int minWidth);
