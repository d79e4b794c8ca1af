// The render cache: one render per key in flight, eight results least recently used
// first out, and drops by the prefixes each section names.
#include "RenderTestSupport.h"
#include "common/AppStoreTestAccess.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A render closure that counts its calls and finishes when the test resolves it.
struct HeldRender {
    int calls = 0;
    Task<PdfRenderResult> task = Task<PdfRenderResult>::pending();
    AppStore::PdfRenderClosure closure()
    {
        return [this] {
            ++calls;
            return task;
        };
    }
};

AppStore::PdfRenderClosure failIfCalled()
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
    auto a = s.cachedPdfRender(QStringLiteral("cv:1"), first.closure());
    auto b = s.cachedPdfRender(QStringLiteral("cv:1"), second.closure());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_TRUE(internals(s).inFlightPdfRenders().contains(QStringLiteral("cv:1")));

    first.task.resolve(fakeResult("one"));
    EXPECT_EQ(await(a).data, QByteArray("one"));
    EXPECT_EQ(await(b).data, QByteArray("one"));
    EXPECT_TRUE(internals(s).inFlightPdfRenders().isEmpty());

    // Now cached: no closure call, no in-flight entry.
    auto c = s.cachedPdfRender(QStringLiteral("cv:1"), failIfCalled());
    EXPECT_TRUE(internals(s).inFlightPdfRenders().isEmpty());
    EXPECT_EQ(await(c).data, QByteArray("one"));
}

TEST(RenderCache, EmptyResultIsCachedLikeAnyOther)
{
    RenderFixture f;
    HeldRender r;
    auto a = f.store->cachedPdfRender(QStringLiteral("portfolio_selected_artwork:5"), r.closure());
    r.task.resolve(PdfRenderResult{});
    await(a);
    auto b = f.store->cachedPdfRender(QStringLiteral("portfolio_selected_artwork:5"), failIfCalled());
    EXPECT_TRUE(await(b).data.isEmpty());
}

TEST(RenderCache, NinthKeyEvictsLeastRecentlyUsed)
{
    RenderFixture f;
    AppStore& s = *f.store;
    for (int i = 0; i < 8; ++i)
        internals(s).storePdfRenderResult(fakeResult("x"), QStringLiteral("k%1").arg(i));
    ASSERT_EQ(internals(s).pdfRenderCache().size(), 8);

    // A hit makes k0 the most recent: k1 is the oldest now.
    ASSERT_TRUE(internals(s).cachedPdfRenderResult(QStringLiteral("k0")));
    internals(s).storePdfRenderResult(fakeResult("x"), QStringLiteral("k8"));
    EXPECT_EQ(internals(s).pdfRenderCache().size(), 8);
    EXPECT_FALSE(internals(s).pdfRenderCache().contains(QStringLiteral("k1")));
    EXPECT_TRUE(internals(s).pdfRenderCache().contains(QStringLiteral("k0")));
    EXPECT_EQ(internals(s).pdfRenderCacheOrder().constFirst(), QStringLiteral("k2"));
    EXPECT_EQ(internals(s).pdfRenderCacheOrder().constLast(), QStringLiteral("k8"));

    // Replacing a cached key evicts nothing and makes it the most recent.
    internals(s).storePdfRenderResult(fakeResult("new"), QStringLiteral("k2"));
    EXPECT_EQ(internals(s).pdfRenderCache().size(), 8);
    EXPECT_EQ(internals(s).pdfRenderCacheOrder().constLast(), QStringLiteral("k2"));
    EXPECT_EQ(internals(s).pdfRenderCache().value(QStringLiteral("k2")).data, QByteArray("new"));
    EXPECT_EQ(internals(s).pdfRenderCacheOrder().size(), 8);
}

TEST(RenderCache, SectionSavesDropTheirPrefixes)
{
    const QStringList all{QStringLiteral("portfolio:1"),         QStringLiteral("portfolio_selected_artwork:2"),
                          QStringLiteral("cv:3"),                QStringLiteral("bio:4"),
                          QStringLiteral("statement:5"),         QStringLiteral("project_statement:6")};
    struct Case {
        SaveSection section;
        QStringList survivors;
    };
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
        s.clearPdfRenderCache();
        for (const QString& key : all)
            internals(s).storePdfRenderResult(fakeResult("x"), key);
        // The store drops when a changed section is scheduled for saving.
        internals(s).invalidateSectionRenderCache(c.section);
        EXPECT_EQ(internals(s).pdfRenderCacheOrder(), c.survivors) << toRaw(c.section).toStdString();
        EXPECT_EQ(internals(s).pdfRenderCache().size(), c.survivors.size());
    }

    // The store's own drop keeps the order of the survivors.
    s.clearPdfRenderCache();
    for (const QString& key : all)
        internals(s).storePdfRenderResult(fakeResult("x"), key);
    internals(s).dropPdfRenders({QStringLiteral("portfolio:"), QStringLiteral("cv:")});
    EXPECT_EQ(internals(s).pdfRenderCacheOrder(), (QStringList{all[1], all[3], all[4], all[5]}));
}

TEST(RenderCache, ClearingWhileInFlightStillStoresAndLetsLaterRequestsJoin)
{
    RenderFixture f;
    AppStore& s = *f.store;
    HeldRender r;
    internals(s).storePdfRenderResult(fakeResult("old"), QStringLiteral("bio:9"));
    auto a = s.cachedPdfRender(QStringLiteral("bio:1"), r.closure());
    s.clearPdfRenderCache();
    EXPECT_TRUE(internals(s).pdfRenderCache().isEmpty());
    auto joined = s.cachedPdfRender(QStringLiteral("bio:1"), failIfCalled());
    r.task.resolve(fakeResult("fresh"));
    EXPECT_EQ(await(joined).data, QByteArray("fresh"));
    await(a);
    EXPECT_EQ(internals(s).pdfRenderCacheOrder(), QStringList{QStringLiteral("bio:1")});
}

TEST(RenderCache, RealRenderQueueRunsDrawingsInOrderOffTheMainThread)
{
    RenderFixture f;
    AppStore& s = *f.store;
    std::vector<int> order;
    std::mutex m;
    std::atomic_bool onMain{false};
    QList<Task<PdfRenderResult>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.append(internals(s).drawPdf(QStringLiteral("test"), [&, i] {
            if (isMainThread())
                onMain = true;
            std::lock_guard lock(m);
            order.push_back(i);
            return fakeResult("r");
        }));
    }
    for (const auto& t : tasks)
        await(t);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(onMain);
    EXPECT_EQ(internals(s).debugPdfWorkerRunCounts().value(QStringLiteral("test")), 5);
}
