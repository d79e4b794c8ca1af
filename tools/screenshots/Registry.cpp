#include "Screenshots.h"

#include <algorithm>
#include <map>

namespace quorvane {

namespace {
std::multimap<int, PageProvider>& providers()
{
    static std::multimap<int, PageProvider> all;
    return all;
}
}  // namespace

bool registerScreenshotPages(int order, PageProvider provider)
{
    providers().emplace(order, std::move(provider));
    return true;
}

QList<ShotPage> allScreenshotPages()
{
    QList<ShotPage> pages;
    for (const auto& [order, provider] : providers())
        pages += provider();
    return pages;
}

}  // namespace quorvane
