/*
 * Keeps one handler per request kind in a function-local static; each Request call forwards to its
 * handler when one is set and otherwise does nothing, and each Set call replaces the previous
 * handler.
 */
#include "widgets/shellrequests.h"

namespace riz {
namespace {
std::function<void(int)>& UpdateHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
std::function<void(QWidget*)>& BannerHandler()
{
    static std::function<void(QWidget*)> handler;
    return handler;
}
} // namespace

void RequestUpdateCheck(int mode)
{
    if (UpdateHandler())
        UpdateHandler()(mode);
}

void RequestSponsorBanner(QWidget* parent)
{
    if (BannerHandler())
        BannerHandler()(parent);
}

void SetUpdateCheckHandler(std::function<void(int)> handler)
{
    // Passing an empty function clears the handler, so later update requests are dropped again.
    UpdateHandler() = std::move(handler);
}

void SetSponsorBannerHandler(std::function<void(QWidget*)> handler)
{
    BannerHandler() = std::move(handler);
}

} // namespace riz
