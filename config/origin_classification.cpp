#include "config/origin_classification.hpp"

namespace norvek::config {

OriginKind classify_origin(const Url& page, const Url& application_url)
{
    // The local content scheme is not special, so its host keeps its case:
    // "norvek://LOCALHOST" is not the shell's own content.
    if (page.scheme == local_content_scheme && page.has_host && page.host == "localhost")
        return OriginKind::local;
    if (origin_of(page) == origin_of(application_url))
        return OriginKind::local;
    return OriginKind::remote;
}

} // namespace norvek::config
