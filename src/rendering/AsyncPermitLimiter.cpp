#include "rendering/AsyncPermitLimiter.h"

#include "platform/Clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorvane {
inline namespace rendering {

void startPermitLimitedRefresh(QObject* owner, std::shared_ptr<AsyncPermitLimiter> limiter, int delayMs,
                               CancellationFlag cancellation, PermitLimitedPipeline pipeline,
                               std::function<void()> afterRelease, const std::shared_ptr<Clock>& clock)
{
    if (!owner || !limiter)
        return;
    QPointer<QObject> guard(owner);
    auto sleptOut = [guard, limiter, cancellation, pipeline = std::move(pipeline),
                     afterRelease = std::move(afterRelease)]() mutable {
        if (!guard || cancellation.isCancelled())
            return;
        // A waiter holds the limiter weakly: the limiter owns its waiters, and a strong
        // reference would keep both alive for ever once the owner is gone.
        std::weak_ptr<AsyncPermitLimiter> weakLimiter = limiter;
        limiter->acquire([guard, weakLimiter, pipeline = std::move(pipeline),
                          afterRelease = std::move(afterRelease)]() mutable {
            // Granted by the limiter itself, so it is alive here.
            std::shared_ptr<AsyncPermitLimiter> limiter = weakLimiter.lock();
            if (!limiter)
                return;
            auto finished = std::make_shared<bool>(false);
            auto done = [guard, limiter, finished, afterRelease] {
                if (*finished)
                    return;
                *finished = true;
                runOnMainThread([guard, limiter, afterRelease] {
                    limiter->release();
                    if (guard && afterRelease)
                        afterRelease();
                });
            };
            if (!guard) {
                done();  // the owner went while the job waited: hand the permit on
                return;
            }
            pipeline(done);
        });
    };
    if (clock) {
        clock->after(delayMs, std::move(sleptOut));  // the guard ends the job when the owner went
        return;
    }
    // The owner is the timer's context: when it goes during the sleep, the job ends there.
    QTimer::singleShot(std::max(delayMs, 0), owner, std::move(sleptOut));
}

}  // namespace rendering
}  // namespace quorvane
