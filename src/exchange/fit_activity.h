// FIT activity files of bike computers and watches. Debian has no decoder of
// FIT that gives the sessions' sports and totals, so this is the smallest one
// that does: file header, definition and data messages, compressed-timestamp
// headers, developer fields skipped, both CRCs checked; of the messages only
// file_id, sport, session, lap, record, event (the timer's stops) and
// timestamp_correlation are read.
#pragma once
#include <cstdint>
#include <string_view>

#include "exchange/activity.h"

namespace velomar {

// A FIT file starts with a header of 12 or more bytes naming ".FIT".
bool LooksLikeFit(std::string_view bytes);

// The CRC-16 of the FIT format, over bytes, continuing from crc.
uint16_t FitCrc(std::string_view bytes, uint16_t crc = 0);

// The sessions are the parts of the ride (a file without sessions is one
// part); records and laps belong to the session whose time they fall in.
ActivityReading ReadFit(std::string_view bytes, bool anySport);

}  // namespace velomar
