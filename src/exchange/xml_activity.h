// GPX (1.0 and 1.1) and TCX through pugixml.
#pragma once
#include <string>
#include <string_view>

#include "exchange/activity.h"

namespace velomar {

// The root element's name without a namespace prefix, read from the start of
// the bytes only; empty when they do not start like an XML document.
std::string XmlRootName(std::string_view bytes);

// A GPX file's tracks are the parts of its rides, each of the sport its
// <type> names. Both parse in the bytes they are given.
ActivityReading ReadGpx(std::string bytes, bool anySport);
// A TCX file's activities are the parts, also those of a multisport session.
ActivityReading ReadTcx(std::string bytes, bool anySport);

}  // namespace velomar
