// The render cache: one render per key in flight, eight results least recently used
// first out, and drops by the prefixes each section names.
#include "RenderTestSupport.h"
#include "store/RenderService.h"
#include "store/AppStore.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A render closure that counts its calls and finishes when the test resolves it.
struct HeldRender {
    int calls = 0;
    // The closure hands out this same task on each call, and the result reaches whoever got it
    // when the test resolves it here. Until then every waiter stays pending.
    Task<PdfRenderResult> task = Task<PdfRenderResult>::pending();
    RenderService::PdfRenderClosure closure()
    {
        // The closure keeps a pointer to this object, so a HeldRender has to stay alive for as
        // long as its closure may be called.
        return [this] {
            ++calls;
            return task;
        };
    }
};

// Stands for a render that must not happen, because the key is cached or already in flight. A call
// is reported as a failure, yet it still returns a finished empty result, so a test that awaits it
// ends instead of hanging.
RenderService::PdfRenderClosure failIfCalled()
{
    return [] {
        ADD_FAILURE() << "render closure called for a cached key";
        return Task<PdfRenderResult>::ready({});
    };
}

}  // namespace

TEST(RenderCache, EqualKeysInFlightShareOneRender)
{
    RenderFixture f;
    AppStore& s = *f.store;
    HeldRender first;
    HeldRender second;
    // Neither call is awaited before the counts are checked, so the first request has to run its
    // closure inside cachedPdfRender itself. The second finds the key in flight and gets a task
    // fed by the first render.
    auto a = s.renders().cachedPdfRender(QStringLiteral("cv:1"), first.closure());
    auto b = s.renders().cachedPdfRender(QStringLiteral("cv:1"), second.closure());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().contains(QStringLiteral("cv:1")));

    // The second HeldRender is not resolved anywhere, so the await on b can end only through the
    // result of the first.
    first.task.resolve(fakeResult("one"));
    EXPECT_EQ(await(a).data, QByteArray("one"));
    EXPECT_EQ(await(b).data, QByteArray("one"));
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().isEmpty());

    // Now cached: no closure call, no in-flight entry.
    auto c = s.renders().cachedPdfRender(QStringLiteral("cv:1"), failIfCalled());
    // Checked before the await: an entry made by this call could be gone again once its task had
    // finished.
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().isEmpty());
    EXPECT_EQ(await(c).data, QByteArray("one"));
}

TEST(RenderCache, EmptyResultIsCachedLikeAnyOther)
{
    RenderFixture f;
    HeldRender r;
    auto a = f.store->renders().cachedPdfRender(QStringLiteral("portfolio_selected_artwork:5"), r.closure());
    // An empty result is still a result. If the cache judged a hit by the bytes instead of by the
    // presence of the key, the second request would call its closure and fail the test.
    r.task.resolve(PdfRenderResult{});
    await(a);
    auto b = f.store->renders().cachedPdfRender(QStringLiteral("portfolio_selected_artwork:5"), failIfCalled());
    EXPECT_TRUE(await(b).data.isEmpty());
}

TEST(RenderCache, NinthKeyEvictsLeastRecentlyUsed)
{
    RenderFixture f;
    AppStore& s = *f.store;
    // Fills the cache to its limit with k0 to k7, k0 being the oldest. Storing counts as use, so
    // the order list runs from least to most recently used.
    for (int i = 0; i < 8; ++i)
        s.renders().storePdfRenderResult(fakeResult("x"), QStringLiteral("k%1").arg(i));
    ASSERT_EQ(probe(s.renders()).pdfRenderCache().size(), 8);

    // A hit makes k0 the most recent: k1 is the oldest now.
    ASSERT_TRUE(s.renders().cachedPdfRenderResult(QStringLiteral("k0")));
    // After the hit the order is k1 to k7, then k0. Storing k8 makes nine, so k1 goes and k2 to
    // k7, k0, k8 remain. Without the hit, k0 would have been the one to go.
    s.renders().storePdfRenderResult(fakeResult("x"), QStringLiteral("k8"));
    EXPECT_EQ(probe(s.renders()).pdfRenderCache().size(), 8);
    EXPECT_FALSE(probe(s.renders()).pdfRenderCache().contains(QStringLiteral("k1")));
    EXPECT_TRUE(probe(s.renders()).pdfRenderCache().contains(QStringLiteral("k0")));
    EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder().constFirst(), QStringLiteral("k2"));
    EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder().constLast(), QStringLiteral("k8"));

    // Replacing a cached key evicts nothing and makes it the most recent.
    s.renders().storePdfRenderResult(fakeResult("new"), QStringLiteral("k2"));
    EXPECT_EQ(probe(s.renders()).pdfRenderCache().size(), 8);
    EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder().constLast(), QStringLiteral("k2"));
    EXPECT_EQ(probe(s.renders()).pdfRenderCache().value(QStringLiteral("k2")).data, QByteArray("new"));
    // The order list must hold each key once. If replacing k2 added it at the end without removing
    // its old place, the map would still have eight keys but this list nine.
    EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder().size(), 8);
}

TEST(RenderCache, SectionSavesDropTheirPrefixes)
{
    // The keys are chosen to catch careless matching: "portfolio" also begins the selected artwork
    // key, and "statement:" also occurs inside the project statement key. Only a match at the
    // start of the key, colon included, tells them apart.
    const QStringList all{QStringLiteral("portfolio:1"),         QStringLiteral("portfolio_selected_artwork:2"),
                          QStringLiteral("cv:3"),                QStringLiteral("bio:4"),
                          QStringLiteral("statement:5"),         QStringLiteral("project_statement:6")};
    struct Case {
        SaveSection section;
        QStringList survivors;
    };
    // Each case lists the keys left after its section changes, in stored order. The portfolio key
    // is lost in each case because the portfolio can draw all of these sections. A bio change, for
    // instance, drops portfolio:1 and bio:4 and leaves the other four. A change of details leaves
    // nothing.
    const QList<Case> cases{
        {SaveSection::artworks, {all[1], all[2], all[3], all[4], all[5]}},
        {SaveSection::bio, {all[1], all[2], all[4], all[5]}},
        {SaveSection::statement, {all[1], all[2], all[3], all[5]}},
        {SaveSection::cv, {all[1], all[3], all[4], all[5]}},
        {SaveSection::projectStatement, {all[1], all[2], all[3], all[4]}},
        {SaveSection::details, {}},
    };
    RenderFixture f;
    AppStore& s = *f.store;
    for (const Case& c : cases) {
        // Each case starts again from all six keys, otherwise the drops of earlier cases would add
        // up and hide a section that drops too little.
        s.renders().clearPdfRenderCache();
        for (const QString& key : all)
            s.renders().storePdfRenderResult(fakeResult("x"), key);
        // The store drops when a changed section is scheduled for saving.
        s.renders().invalidateSectionRenderCache(c.section);
        // Comparing the order list checks which keys are left and their sequence at once. The size
        // check after it shows that the map lost the same number of keys as the list.
        EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder(), c.survivors) << toRaw(c.section).toStdString();
        EXPECT_EQ(probe(s.renders()).pdfRenderCache().size(), c.survivors.size());
    }

    // The store's own drop keeps the order of the survivors.
    s.renders().clearPdfRenderCache();
    for (const QString& key : all)
        s.renders().storePdfRenderResult(fakeResult("x"), key);
    // Several prefixes can be dropped in one call. Here keys 0 and 2 go, and the gaps close
    // without reordering the other four.
    s.renders().dropPdfRenders({QStringLiteral("portfolio:"), QStringLiteral("cv:")});
    EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder(), (QStringList{all[1], all[3], all[4], all[5]}));
}

TEST(RenderCache, ClearingWhileInFlightStillStoresAndLetsLaterRequestsJoin)
{
    RenderFixture f;
    AppStore& s = *f.store;
    HeldRender r;
    // A finished result under another key gives the clearing something to remove while bio:1 is
    // still being rendered.
    s.renders().storePdfRenderResult(fakeResult("old"), QStringLiteral("bio:9"));
    auto a = s.renders().cachedPdfRender(QStringLiteral("bio:1"), r.closure());
    s.renders().clearPdfRenderCache();
    EXPECT_TRUE(probe(s.renders()).pdfRenderCache().isEmpty());
    // Clearing removes finished results but leaves the entry in flight, so this request joins the
    // running render instead of starting another.
    auto joined = s.renders().cachedPdfRender(QStringLiteral("bio:1"), failIfCalled());
    r.task.resolve(fakeResult("fresh"));
    EXPECT_EQ(await(joined).data, QByteArray("fresh"));
    await(a);
    // The late result is stored after the clearing and is the only one there: bio:9 does not come
    // back.
    EXPECT_EQ(probe(s.renders()).pdfRenderCacheOrder(), QStringList{QStringLiteral("bio:1")});
}

TEST(RenderCache, RealRenderQueueRunsDrawingsInOrderOffTheMainThread)
{
    RenderFixture f;
    AppStore& s = *f.store;
    // These locals are written by the drawings, which run on another thread, hence the lock around
    // the list and the atomic flag. The closures hold them by reference, so the tasks must all be
    // awaited before the test returns.
    std::vector<int> order;
    std::mutex m;
    std::atomic_bool onMain{false};
    QList<Task<PdfRenderResult>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.append(s.renders().drawPdf(QStringLiteral("test"), [&, i] {
            if (isMainThread())
                onMain = true;
            std::lock_guard lock(m);
            order.push_back(i);
            return fakeResult("r");
        }));
    }
    for (const auto& t : tasks)
        await(t);
    // Read without the lock, which is fine here because each drawing has finished by now. The
    // order equals the order of the drawPdf calls, so the queue neither overtakes nor runs two
    // drawings side by side in a way that swaps them.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(onMain);
    // The run count is kept under the name given to drawPdf, one for each drawing that ran.
    EXPECT_EQ(probe(s.renders()).debugPdfWorkerRunCounts().value(QStringLiteral("test")), 5);
}
