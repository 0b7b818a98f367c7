// FIT activity files of bike computers and watches. Debian has no decoder of
// FIT that gives the session's totals, so this is the smallest one that does:
// file header, definition and data messages, compressed-timestamp headers,
// developer fields skipped, both CRCs checked; of the messages only file_id,
// session, lap, record and event (the timer's stops) are read.
#pragma once
#include <cstdint>
#include <string_view>

#include "exchange/activity.h"

namespace velomar {

// A FIT file starts with a header of 12 or more bytes naming ".FIT".
bool LooksLikeFit(std::string_view bytes);

// The CRC-16 of the FIT format, over bytes, continuing from crc.
uint16_t FitCrc(std::string_view bytes, uint16_t crc = 0);

Activity ReadFit(std::string_view bytes);

}  // namespace velomar
