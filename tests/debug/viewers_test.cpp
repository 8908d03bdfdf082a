// The viewers' models without a window: the task viewer's lists in both modes, the layer
// information with its thumbnail sizes, the preview's sources; the script viewer's snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debug/script_viewer.h"
#include "debug/task_viewer.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "script/entry_source.h"
#include "script/picture_pool.h"
#include "script/script_data.h"
#include "script/script_state.h"
#include "support/cp932_text.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

// Sets up pictures, layers, scenes and tasks by hand, calls the viewers' selection, double-click
// and preview methods, and compares the rows and state that come back. The fixture owns the data
// and hands it to the task viewer through one struct of pointers, so data added after the viewer
// is built appears in its lists only after a refresh. Row numbers tie the checks together: an
// upper row maps to a set and a layer, and a lower row is a pool slot plus one. The script
// viewer's test stands apart and loads a short script from memory, which it never runs.
class NamedTask : public CTask {
public:
    explicit NamedTask(const char* name) { SetName(name); }
};

// Each test builds its own viewer as a local, so the viewer is gone before TearDown releases what
// m_sources points to. The ASSERTs in SetUp stop a test before its body if the surfaces cannot be
// made.
class TaskViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDirectDrawManager& dd = DirectDrawManager();
        dd.Reset();
        dd.SetScreenFormat(kPixelFormat8888);
        ASSERT_EQ(dd.Init(nullptr, 0), 0);
        ASSERT_EQ(dd.CreatePrimary(m_primary), 0);
        ResetScriptState(*m_state);
        m_sources.tasks = &m_tasks;
        m_sources.state = m_state.get();
        m_sources.pool = &m_pool;
        // The index here is the set number: set 0 shows m_scene and set 1 shows m_previous.
        // Neither has a surface yet, so a test that wants a scene must call Create itself.
        m_sources.scenes = {&m_scene, &m_previous};
    }
    // The drawing manager is shared by the whole process, so the pictures and surfaces go first
    // and the manager is reset last. The members' own destructors would run only after that reset.
    // This also runs when an ASSERT in SetUp failed, so a surface here may never have been
    // created.
    void TearDown() override {
        m_pool.Clear();
        m_scene.Release();
        m_previous.Release();
        m_primary.Release();
        DirectDrawManager().Reset();
    }
    // A picture in the pool shown by layer k of set s.
    int32_t Layer(int32_t s, int32_t k, int32_t w, int32_t h, int32_t priority) {
        const int32_t slot = m_pool.CreateColour(w, h, 10, 20, 30, 255);
        LayerRecord& l = m_state->layerSets[s].layers[k];
        l.slot = slot;
        l.priority = priority;
        l.x = 12;
        l.y = -3;
        l.shown = 1;
        l.blendMode = kBlendAlpha;
        return slot;
    }

    CDirectDrawSurface m_primary, m_scene, m_previous;
    CTaskManager m_tasks;
    std::unique_ptr<ScriptState> m_state = std::make_unique<ScriptState>();
    CPicturePool m_pool;
    TaskViewerSources m_sources;
};

TEST_F(TaskViewerTest, WithNoPicturesTheRenderListsHoldOnlyTheirHeadings) {
    CTaskViewer v(m_sources);
    EXPECT_EQ(v.Mode(), CTaskViewer::kRenderMode);
    ASSERT_EQ(v.UpperRows().size(), 3u);
    EXPECT_EQ(v.UpperRows()[0], "【レンダーリスト】");
    EXPECT_EQ(v.UpperRows()[1], "[00] レンダー");
    EXPECT_EQ(v.UpperRows()[2], "[01] レンダー");
    // Set -1 marks the title row, while a set's heading has its set number with layer -1. Only
    // layer rows have both.
    EXPECT_EQ(v.RowMap(0).set, -1);
    EXPECT_EQ(v.RowMap(0).layer, -1);
    EXPECT_EQ(v.RowMap(2).set, 1);
    EXPECT_EQ(v.RowMap(2).layer, -1);
    // One heading and a row for each of 100 slots, so slot 99 is on row 100.
    ASSERT_EQ(v.LowerRows().size(), 101u);
    EXPECT_EQ(v.LowerRows()[0], "【サーフェイスリスト】");
    EXPECT_EQ(v.LowerRows()[1], "[0000] ----------------");
    EXPECT_EQ(v.LowerRows()[100], "[0099] ----------------");
    // The title row leaves the information at "----" and the thumbnail white.
    v.SelectUpper(0);
    for (const std::string& t : v.Info()) EXPECT_EQ(t, "----");
    EXPECT_EQ(v.Thumbnail(), nullptr);
}

TEST_F(TaskViewerTest, LayerRowsShowTheirPictureInformationAndThumbnail) {
    const int32_t wide = Layer(0, 0, 1600, 600, 100);
    const int32_t tall = Layer(1, 3, 300, 400, 7);
    CTaskViewer v(m_sources);
    // The title, then each set's heading followed by its layer: row 2 is layer 0 of set 0, and row
    // 4 is layer 3 of set 1.
    ASSERT_EQ(v.UpperRows().size(), 5u);
    EXPECT_EQ(v.UpperRows()[2], " ├[00] Z:100 --- ｻｰﾌｪｲｽ[0:指定無し]");
    EXPECT_EQ(v.UpperRows()[4], " ├[03] Z:7 --- ｻｰﾌｪｲｽ[1:指定無し]");
    EXPECT_EQ(v.RowMap(4).set, 1);
    EXPECT_EQ(v.RowMap(4).layer, 3);
    EXPECT_EQ(v.LowerRows()[1], "[0000] 参照:1 | x:1600 | y: 600 | 指定無し");
    EXPECT_EQ(v.LowerRows()[3], "[0002] ----------------");

    v.SelectUpper(2);
    // Selecting a layer also selects its picture in the lower list, one row past the slot because
    // of the heading.
    EXPECT_EQ(v.LowerSelected(), wide + 1);
    const std::array<std::string, 6> texts = {"表示  O N", "透過設定 O N", "Z座標  100", "ｻｰﾌｪｲｽ 0",
                                              "",          "XY座標(12,-3)"};
    EXPECT_EQ(v.Info(), texts);
    EXPECT_EQ(v.Thumbnail(), m_pool.Surface(wide));
    // The width is the limit here: 1600 shrinks to 120, and 600 * 120 / 1600 gives 45.
    EXPECT_EQ(v.ThumbnailWidth(), 120);
    EXPECT_EQ(v.ThumbnailHeight(), 45);
    v.SelectUpper(4);
    EXPECT_EQ(v.LowerSelected(), tall + 1);
    // The height is the limit here: 300 * 90 / 400 is 67.5, cut to 67.
    EXPECT_EQ(v.ThumbnailWidth(), 67);
    EXPECT_EQ(v.ThumbnailHeight(), 90);
    // Its double click previews the layer's picture.
    v.DoubleClickUpper();
    EXPECT_TRUE(v.PreviewShown());
    EXPECT_EQ(v.PreviewKind(), CTaskViewer::kPreviewPicture);
    EXPECT_EQ(v.PreviewSource(), m_pool.Surface(tall));
    // The picture released since: neither the thumbnail nor the preview shows what is gone.
    m_pool.Release(tall);
    // There is no refresh or new selection in between, so both calls must check the pool as it is
    // now and not return a remembered surface.
    EXPECT_EQ(v.Thumbnail(), nullptr);
    EXPECT_EQ(v.PreviewSource(), nullptr);
}

TEST_F(TaskViewerTest, SetRowsShowTheirComposedScene) {
    CTaskViewer v(m_sources);
    // No scene yet: the texts stay "----" and nothing can be previewed.
    v.SelectUpper(2);
    for (const std::string& t : v.Info()) EXPECT_EQ(t, "----");
    v.ShowPreview(CTaskViewer::kPreviewScene);
    EXPECT_FALSE(v.PreviewShown());
    EXPECT_EQ(v.PreviewSet(), -1);

    ASSERT_EQ(m_previous.Create(800, 600), 0);
    v.SelectUpper(2);
    // With a scene present the six texts turn from "----" to empty, as a set has no layer values
    // to show.
    for (const std::string& t : v.Info()) EXPECT_EQ(t, "");
    EXPECT_EQ(v.Thumbnail(), &m_previous);
    EXPECT_EQ(v.ThumbnailWidth(), 120);
    EXPECT_EQ(v.ThumbnailHeight(), 90);
    v.DoubleClickUpper();
    EXPECT_TRUE(v.PreviewShown());
    EXPECT_EQ(v.PreviewSet(), 1);
    EXPECT_EQ(v.PreviewSource(), &m_previous);

    // A free slot previews nothing and keeps the preview as it was shown.
    v.SelectLower(5);
    v.ShowPreview(CTaskViewer::kPreviewPicture);
    // Row 5 is slot 4, which is free, so the slot reads -1 while the scene preview stays up.
    EXPECT_EQ(v.PreviewSlot(), -1);
    EXPECT_TRUE(v.PreviewShown());
    EXPECT_EQ(v.PreviewKind(), CTaskViewer::kPreviewScene);
    // The lists are those of the last refresh; a refresh drops the selection.
    const int32_t slot = m_pool.CreateColour(4, 4, 0, 0, 0, 255);
    // The new picture takes a slot that was free at the last refresh, and its row still says so.
    EXPECT_EQ(v.LowerRows()[size_t(slot) + 1], "[0000] ----------------");
    v.Refresh();
    EXPECT_EQ(v.LowerRows()[size_t(slot) + 1], "[0000] 参照:1 | x:   4 | y:   4 | 指定無し");
    EXPECT_EQ(v.UpperSelected(), -1);
    v.SelectLower(slot + 1);
    v.DoubleClickLower();
    EXPECT_EQ(v.PreviewKind(), CTaskViewer::kPreviewPicture);
    EXPECT_EQ(v.PreviewSource(), m_pool.Surface(slot));
}

TEST_F(TaskViewerTest, TaskModeListsTheTasksBetweenTheSentinels) {
    NamedTask a("CGameMain::EventProc"), b("CDraw::Flip");
    // Added first but listed last: the rows follow the priority, not the order of adding.
    ASSERT_EQ(m_tasks.AddTask(&b, 0xFFFFFFFEu), CTaskManager::kAdded);
    ASSERT_EQ(m_tasks.AddTask(&a, 0x80000000u), CTaskManager::kAdded);
    CTaskViewer v(m_sources);
    v.SetMode(CTaskViewer::kTaskMode);
    EXPECT_TRUE(v.LowerRows().empty());
    const std::vector<std::string> rows = {"【タスクリスト】", "00000000 HeadTask",
                                           "80000000 CGameMain::EventProc", "FFFFFFFE CDraw::Flip",
                                           "FFFFFFFF TailTask"};
    EXPECT_EQ(v.UpperRows(), rows);
    // Rows of the task list have no layer information.
    v.SelectUpper(2);
    v.DoubleClickUpper();
    EXPECT_FALSE(v.PreviewShown());
    // The manager belongs to the fixture and outlives a and b, so they are killed and swept while
    // they still exist.
    m_tasks.KillAll();
    m_tasks.Sweep();
}

TEST_F(TaskViewerTest, ShowRefreshesAndHideKeepsTheLists) {
    CTaskViewer v(m_sources);
    EXPECT_FALSE(v.Shown());
    Layer(0, 1, 8, 8, 3);
    v.Show(1);
    EXPECT_TRUE(v.Shown());
    // The layer was added after the viewer was built, so the fourth row, after the title and two
    // headings, proves that Show refreshed.
    EXPECT_EQ(v.UpperRows().size(), 4u);
    v.Show(0);
    EXPECT_FALSE(v.Shown());
    EXPECT_EQ(v.UpperRows().size(), 4u);
}

TEST_F(TaskViewerTest, ThumbnailSizesKeepTheAspectInsideTheArea) {
    // The area is 120 by 90. Small pictures are enlarged (50x50 gives 90x90), fractions are
    // dropped (121x120 gives 90.75, so 90), a very thin picture may end with width 0, and an empty
    // one gives 0x0.
    struct Case {
        int32_t w, h, tw, th;
    } cases[] = {{800, 600, 120, 90}, {1600, 600, 120, 45}, {300, 400, 67, 90},
                 {50, 50, 90, 90},    {1, 1000, 0, 90},     {0, 10, 0, 0},
                 {700, 600, 105, 90}, {121, 120, 90, 90}};
    for (const Case& c : cases) {
        // Starting at -1 exposes an output left unwritten, since 0 is a valid result.
        int32_t tw = -1, th = -1;
        CTaskViewer::ThumbnailSize(c.w, c.h, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(ScriptViewer, ShowsTheFileLineStatementsRecentCommandsAndVariables) {
    CScriptData data;
    CMemoryEntrySource source;
    data.SetScriptSource(&source);
    ASSERT_TRUE(data.Vars().Declare("flag", 3, 0, 9));
    const std::string text =
        GameText("<BgSetColor 0,0,0>\n<UpDate Normal>\n<SetVar flag,4>\n待つ<KW>\n");
    ASSERT_EQ(
        data.LoadScriptFromMemory(
            "main.txt", std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
        CScriptData::kLoaded);
    CScriptViewer viewer(&data);
    data.State().position = 1;
    viewer.StatementRun(0);
    const ScriptViewerUiState s = viewer.Snapshot();
    EXPECT_EQ(s.file, "main.txt");
    EXPECT_EQ(s.position, 1u);
    EXPECT_EQ(s.line, 2u);
    ASSERT_GE(s.statements.size(), 4u);
    EXPECT_EQ(s.statements[0], "1: <BgSetColor 0,0,0>");
    // Checked before the cast below, where a negative index would become a huge one.
    ASSERT_GE(s.current, 0);
    EXPECT_EQ(s.statements[size_t(s.current)], "2: <UpDate Normal>");
    ASSERT_EQ(s.recent.size(), 1u);
    EXPECT_EQ(s.recent[0], "1: <BgSetColor 0,0,0>");
    ASSERT_EQ(s.variables.size(), 1u);
    // The declared starting value: the script's SetVar to 4 was loaded but not run.
    EXPECT_EQ(s.variables[0], "flag = 3");
    // The recent list keeps only the newest commands; an index outside the script is dropped.
    for (uint32_t i = 0; i < 100; ++i) viewer.StatementRun(i % 3);
    viewer.StatementRun(9999);
    // 101 valid calls came before this, so the list has reached its limit.
    EXPECT_EQ(viewer.Snapshot().recent.size(), CScriptViewer::kRecentMax);
}

}  // namespace
