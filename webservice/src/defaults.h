// The shipped web-service addresses: the bytes of webservices.settings.
#pragma once

namespace Tessaly::WebServiceDefaults {

extern const unsigned char kData[];
extern const unsigned int kSize;

}  // namespace Tessaly::WebServiceDefaults
