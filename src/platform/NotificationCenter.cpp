/*
 * Keeps the observers in one list in order of registration and calls the matching ones on the
 * poster's stack. A post first collects tokens, not iterators, so the list may change between two
 * handlers. An observer goes by its token, when its context is destroyed, or when a post finds its
 * context gone.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace quorvane {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;  // lives as long as the process
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariant& object)
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    // A copy: handlers may add or remove observers while they run.
    std::vector<Token> targets;
    for (const Observer& o : m_observers) {
        if (o.name == name)
            targets.push_back(o.token);
    }
    for (Token token : targets) {
        // Looked up again for each token: if the first handler removes the second observer, that
        // one is skipped in this same post.
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [token](const Observer& o) { return o.token == token; });
        if (it == m_observers.end())
            continue;  // removed by an earlier handler
        if (it->hasContext && !it->context) {
            m_observers.erase(it);
            continue;
        }
        // Copied because the handler may remove itself or add observers, which would destroy or
        // move the stored function while it runs.
        Handler handler = it->handler;
        handler(object);
    }
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    const Token token = m_nextToken++;
    m_observers.push_back(Observer{token, name, context, context != nullptr, std::move(handler)});
    // The lambda holds `this`, so the center must outlive the context. After an earlier removal
    // the token matches nothing.
    if (context)
        QObject::connect(context, &QObject::destroyed, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::erase_if(m_observers, [token](const Observer& o) { return o.token == token; });
}

}  // namespace quorvane
