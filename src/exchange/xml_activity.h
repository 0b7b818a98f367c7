// GPX (1.0 and 1.1) and TCX through pugixml.
#pragma once
#include <string_view>

#include "exchange/activity.h"

namespace velomar {

// The root element's name without a namespace prefix, read from the start of
// the bytes only; empty when they do not start like an XML document.
std::string XmlRootName(std::string_view bytes);

Activity ReadGpx(std::string_view bytes);
Activity ReadTcx(std::string_view bytes);

}  // namespace velomar
