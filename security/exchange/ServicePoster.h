// What a service exchange needs of the HTTP client: a URL, header lines and
// one post of a buffer whose reply is capped. The program's poster is the
// HTTP post client (CHttpPostClient); tests may put their own in its place.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/ResultCodes.h"

namespace vantrel {

// The reply cap of every service exchange.
inline constexpr unsigned kServiceReplyCap = 25000;

class IServicePoster {
public:
    virtual ~IServicePoster() = default;
    virtual Result SetUrl(const std::string& url) = 0;
    virtual void ClearHeaders() = 0;
    // One header line; the poster ends it with CR LF.
    virtual void AddHeader(const std::string& line) = 0;
    // Posts `length` bytes; `reply` gets at most `capacity` bytes of the answer.
    virtual Result Post(const char* data, int length, std::string& reply, unsigned capacity) = 0;
};

using ServicePosterFactory = std::function<std::unique_ptr<IServicePoster>()>;

// Installs the poster every exchange made from now on uses (process-wide; an
// empty factory restores the HTTP post client) and returns the previous one.
ServicePosterFactory SetServicePosterFactory(ServicePosterFactory factory);
ServicePosterFactory GetServicePosterFactory();
// A new poster: the factory's, else one over a new CHttpPostClient.
std::unique_ptr<IServicePoster> MakeServicePoster();

}  // namespace vantrel
