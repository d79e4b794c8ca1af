/*
 * Collects the page providers that other source files register at static initialization, and calls
 * them in order when the full list is asked for. It can also wrap a page so that it is shown in
 * another language.
 */
#include "Screenshots.h"

#include "store/AppStore.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace quorvane {

namespace {
std::multimap<int, PageProvider>& providers()
{
    // Built on first use, because registrations from other files may run before this file's own
    // statics exist.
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
    // Runs by ascending order; providers with the same order keep their order of registration.
    for (const auto& [order, provider] : providers())
        pages += provider();
    return pages;
}

ShotPage inLanguage(ShotPage page, const QString& language)
{
    // Shared by both wrappers, so finish can read the language that prepare stored.
    const auto before = std::make_shared<std::optional<QString>>();
    page.name += QStringLiteral("-") + language;
    page.prepare = [prepare = page.prepare, before, language](ShotContext& c) {
        *before = c.store.uiLanguage();
        c.store.setUiLanguage(language);
        prepare(c);
    };
    page.finish = [finish = page.finish, before](ShotContext& c) {
        // Pages may have no finish, and calling an empty function would throw.
        if (finish)
            finish(c);
        c.store.setUiLanguage(*before);
    };
    return page;
}

}  // namespace quorvane
