// The codes of the kit's own messages, and the types of message fields. Programs use small integers
// for their commands, so the kit uses none.
#pragma once

#include <cstdint>

#include "platform/kernel/FourCC.h"
#include "platform/kernel/Thread.h"

// A process.
using team_id = int32_t;

constexpr bigtime_t QO_INFINITE_TIMEOUT = INT64_MAX;

// To applications and loopers
constexpr uint32_t QO_QUIT_REQUESTED = FourCC("_QRQ");
constexpr uint32_t QO_READY_TO_RUN = FourCC("_RDY");
constexpr uint32_t QO_ARGV_RECEIVED = FourCC("_ARV");  // strings "argv", string "cwd"
constexpr uint32_t QO_REFS_RECEIVED = FourCC("_RRC");  // refs "refs"
constexpr uint32_t QO_APP_ACTIVATED = FourCC("_AAC");  // bool "active"
constexpr uint32_t QO_ABOUT_REQUESTED = FourCC("_ABT");
constexpr uint32_t QO_NO_REPLY = FourCC("_NRP");  // answers a request that nobody answered

// To windows and views
constexpr uint32_t QO_KEY_DOWN = FourCC("_KYD");
constexpr uint32_t QO_MOUSE_MOVED = FourCC("_MMV");
constexpr uint32_t QO_ZOOM = FourCC("_WZM");
constexpr uint32_t QO_VIEW_RESIZED = FourCC("_VRS");
constexpr uint32_t QO_CANCEL = FourCC("_CNC");
constexpr uint32_t QO_SAVE_REQUESTED = FourCC("SAVE");  // ref "directory", string "name"
constexpr uint32_t QO_SIMPLE_DATA = FourCC("DATA");
constexpr uint32_t QO_CUT = FourCC("CCUT");
constexpr uint32_t QO_COPY = FourCC("COPY");
constexpr uint32_t QO_PASTE = FourCC("PSTE");
constexpr uint32_t QO_MESSAGE_NOT_UNDERSTOOD = FourCC("MNOT");

constexpr type_code QO_ANY_TYPE = FourCC("*any");  // matches every type in a search
constexpr type_code QO_BOOL_TYPE = FourCC("BOOL");
constexpr type_code QO_CHAR_TYPE = FourCC("CHAR");
constexpr type_code QO_UINT8_TYPE = FourCC("UBYT");
constexpr type_code QO_INT16_TYPE = FourCC("SHRT");
constexpr type_code QO_UINT16_TYPE = FourCC("USHT");
constexpr type_code QO_INT32_TYPE = FourCC("LONG");
constexpr type_code QO_UINT32_TYPE = FourCC("ULNG");
constexpr type_code QO_INT64_TYPE = FourCC("QUAD");
constexpr type_code QO_FLOAT_TYPE = FourCC("FLOT");
constexpr type_code QO_DOUBLE_TYPE = FourCC("DBLE");
constexpr type_code QO_RGB_COLOR_TYPE = FourCC("RGBC");
constexpr type_code QO_POINT_TYPE = FourCC("QPNT");
constexpr type_code QO_RECT_TYPE = FourCC("RECT");
constexpr type_code QO_TEXT_TYPE = FourCC("TEXT");    // without a NUL
constexpr type_code QO_STRING_TYPE = FourCC("CSTR");  // with one
constexpr type_code QO_MIME_TYPE = FourCC("MIME");
constexpr type_code QO_REF_TYPE = FourCC("RREF");  // int32 device, int64 directory, name, NUL
constexpr type_code QO_POINTER_TYPE = FourCC("QPTR");
constexpr type_code QO_MESSENGER_TYPE = FourCC("QMSR");
