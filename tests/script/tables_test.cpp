// The variable store and the data tables read at start-up, with their failure messages.
#include <climits>

#include "core/csv.h"
#include "script_test_fixture.h"

using namespace tessaroy;

namespace {

// The first line is a header, so the rows below are records 0 to 7. Tests rely on both the count
// of eight and the positions, such as 4 and 5 for the two "twice" rows, so adding or moving a row
// here breaks them.
const char* const kNum =
    "name,initial,min,max\n"
    "flag,0,0,1\n"
    "lim,5,0,10\n"
    "G_seen,0,0,100\n"
    "g_scene_no,0,0,100\n"
    "twice,1,0,9\n"
    "twice,2,0,9\n"
    "cross,5,10,3\n"
    "last,7,0,9";  // no LF after the last row

TEST(VariableStoreTest, TableAndLimits) {
    VariableStore v;
    v.LoadTable(GameBytes(kNum));
    EXPECT_EQ(v.Count(), 8);
    EXPECT_EQ(v.GetVar("lim"), 5);
    EXPECT_EQ(v.GetVar("last"), 7);
    EXPECT_EQ(v.GetVar("nosuch"), -1);
    EXPECT_FALSE(v.SetVar("nosuch", 1));
    // Two rows with one name: the later one is read and written.
    EXPECT_EQ(v.GetVar("twice"), 2);
    v.SetVar("twice", 4);
    // The earlier "twice" row still holds its initial 1, which shows the write reached one record
    // and not both.
    EXPECT_EQ(v.Record(4).value, 1);
    EXPECT_EQ(v.Record(5).value, 4);
    // Clamped to the limits; with the minimum above the maximum the maximum wins.
    v.SetVar("lim", 15);
    EXPECT_EQ(v.GetVar("lim"), 10);
    v.SetVar("lim", -20);
    EXPECT_EQ(v.GetVar("lim"), 0);
    // 3 is what comes of raising 0 to the minimum 10 and then cutting it to the maximum 3. The
    // opposite order would give 10.
    v.SetVar("cross", 0);
    EXPECT_EQ(v.GetVar("cross"), 3);
    EXPECT_FALSE(v.SetVarAt(2000, 1));
    // A blank row keeps its place but declares nothing, so an empty argument still reads -1.
    v.LoadTable(GameBytes("h\na,1,0,9\n\nb,2,0,9\n"));
    // Loading again replaces the earlier table, otherwise the eight old rows would be counted too.
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(v.Find("b"), 2);
    EXPECT_EQ(v.GetVar(""), -1);
    EXPECT_FALSE(v.SetVarAt(-1, 1));
}

TEST(VariableStoreTest, NewGameKeepsGlobals) {
    VariableStore v;
    v.LoadTable(GameBytes(kNum));
    v.SetVar("flag", 1);
    v.SetVar("G_seen", 9);
    v.SetVar("g_scene_no", 3);
    // A reset puts "flag" back to its initial 0 but leaves names starting with G_ or g_ alone, so
    // the prefix counts in either case.
    v.ResetGameVars();
    EXPECT_EQ(v.GetVar("flag"), 0);
    EXPECT_EQ(v.GetVar("G_seen"), 9);
    EXPECT_EQ(v.GetVar("g_scene_no"), 3);
}

TEST(VariableStoreTest, OversizedTable) {
    ResetDataErrors();
    std::string csv = "h\n";
    for (int i = 0; i < 2005; ++i) csv += "v" + std::to_string(i) + ",1,0,9\n";
    csv += "a_name_of_twenty_five_b,1,0,9\n";
    VariableStore v;
    v.LoadTable(GameBytes(csv));
    EXPECT_EQ(v.Count(), VariableStore::kCapacity);
    EXPECT_NE(LastDataError().find("num.csv(2002)"), std::string::npos) << LastDataError();
    v.LoadTable(GameBytes("h\na_name_of_twenty_five_b,1,0,9\n"));
    // The 23-byte name is stored as its first 19 bytes, and the cut is reported with its line.
    EXPECT_EQ(std::string(FieldText(v.Record(0).name)), "a_name_of_twenty_fi");
    EXPECT_NE(LastDataError().find("num.csv(2)"), std::string::npos) << LastDataError();
}

TEST(CsvTest, Decimal) {
    EXPECT_EQ(ReadDecimal(" 12x"), 12);
    EXPECT_EQ(ReadDecimal("-7\r"), -7);
    EXPECT_EQ(ReadDecimal("abc"), 0);
    EXPECT_EQ(ReadDecimal("+3"), 3);
    // A value below the int range stops at the lowest int instead of wrapping.
    EXPECT_EQ(ReadDecimal("-99999999999"), INT_MIN);
}

TEST(DataTablesTest, Lookups) {
    VariableStore v;
    v.LoadTable(GameBytes(kNum));
    DataTables t;
    t.LoadIcons(
        GameBytes("no,name,file\n1,star,star.bmp\n2,heart,heart.bmp\n3,,x.bmp\n4,moon,moon.bmp\n"));
    // Icons are found by zero-based row after the header, not by the "no" column: heart has no 2
    // but index 1.
    EXPECT_EQ(t.FindIcon("heart"), 1);
    EXPECT_EQ(t.FindIcon("moon"), -1);  // the search ends at the row without a name
    EXPECT_EQ(t.IconFile(1).value_or(""), "heart.bmp");
    EXPECT_FALSE(t.IconFile(9).has_value());

    t.LoadNamePlates(GameBytes("太郎,0,30\n花子,220,60\n"));
    auto plate = t.FindNamePlate(GameText("花子"));
    ASSERT_TRUE(plate.has_value());
    EXPECT_EQ(*plate, std::make_pair(220, 60));
    EXPECT_FALSE(t.FindNamePlate("x").has_value());

    t.LoadMusic(GameBytes("bgm01.ogg,タイトル\nbgm02.ogg\n"));
    // This table has no header, so its first line counts, and a row without a title is still a
    // track.
    EXPECT_EQ(t.MusicCount(), 2);
    EXPECT_EQ(t.MusicFile(1).value_or(""), "bgm02.ogg");

    t.LoadScenes(GameBytes("s1.txt,flag\ns2.txt,undeclared\ns3.txt\n"), v);
    // "noflg" marks a locked scene, while an empty optional means there is no such row or no flag
    // in it. The flag is read at each call, so setting it below unlocks the scene without
    // reloading.
    EXPECT_EQ(t.SceneScript(0, v).value_or(""), "noflg");
    v.SetVar("flag", 1);
    EXPECT_EQ(t.SceneScript(0, v).value_or(""), "s1.txt");
    EXPECT_EQ(t.SceneScript(1, v).value_or(""), "s2.txt");  // an unknown flag unlocks
    EXPECT_FALSE(t.SceneScript(2, v).has_value());          // no flag
    EXPECT_FALSE(t.SceneScript(3, v).has_value());
    EXPECT_FALSE(t.SceneScript(-1, v).has_value());
    EXPECT_NE(LastDataError().find("undeclared"), std::string::npos);  // said at start-up

    // A flag name longer than 16 bytes is looked up whole, so its scene stays locked.
    VariableStore longNames;
    // The name has 19 bytes. Cut to 16 it would match no variable, and since an unknown flag
    // unlocks, the scene would answer s4.txt.
    longNames.LoadTable(GameBytes("name,initial,min,max\nG_seen_the_long_end,0,0,1\n"));
    t.LoadScenes(GameBytes("s4.txt,G_seen_the_long_end\n"), longNames);
    EXPECT_EQ(t.SceneScript(0, longNames).value_or(""), "noflg");
}

TEST(DataTablesTest, PictureRows) {
    ResetDataErrors();
    std::string row;
    for (int i = 0; i < 22; ++i)
        row += (i ? "," : "") + std::to_string(i) + ",cg" + std::to_string(i) + ".bmp";
    DataTables t;
    t.LoadPictures(GameBytes("1,a.bmp,2,b.bmp\n" + row + "\n"));
    ASSERT_EQ(t.PictureRowCount(), 2);
    // A row longer than any line buffer is read whole, up to its 20 pictures.
    EXPECT_EQ(t.Pictures(1)->pairs.size(), 20u);
    EXPECT_NE(LastDataError().find("cg.csv(2)"), std::string::npos);
    std::string seenName;
    // The name is captured by reference, so assigning seenName later changes what this answers.
    auto seen = [&](const std::string& n) { return n == seenName; };
    EXPECT_EQ(t.PictureRowSeen(0, seen).value_or(""), "noflg");
    seenName = "b.bmp";
    EXPECT_EQ(t.PictureRowSeen(0, seen).value_or(""), "a.bmp");  // either picture unlocks
    EXPECT_FALSE(t.PictureRowSeen(2, seen).has_value());
}

// GoogleTest builds a new fixture for each test, so tables, source and recorded boxes do not carry
// over.
class LoadTablesTest : public ScriptFixture {};

TEST_F(LoadTablesTest, AllPresent) {
    source.Add("num.csv", GameText(kNum));
    for (const char* n : {"iconlist.csv", "name_plate.csv", "bgm.csv", "scene.csv", "cg.csv"})
        source.Add(n, GameText("a,b,c\n"));
    EXPECT_TRUE(data.LoadDataTables());
    // The scene row names a flag "b" that num.csv does not declare. That is a data error for
    // LastDataError and opens no box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(data.Vars().Count(), 8);
    EXPECT_EQ(data.Tables().MusicCount(), 1);
}

TEST_F(LoadTablesTest, MissingTablesShowTheirMessages) {
    source.Add("num.csv", GameText(kNum));
    EXPECT_TRUE(data.LoadDataTables());  // only num.csv is required
    // Five tables are missing, in loading order. Each gives the general message and all but the
    // icon list add their own, so 1 + 4 * 2 = 9 boxes.
    const std::vector<std::string> expected = {
        "ERROR: スクリプトがありません",
        "ERROR: スクリプトがありません",
        "ERROR: 名前プレートデータの読み込みに失敗しました",
        "ERROR: スクリプトがありません",
        "ERROR: ＢＧＭモードデータの読み込みに失敗しました",
        "ERROR: スクリプトがありません",
        "ERROR: 回想モードデータの読み込みに失敗しました",
        "ERROR: スクリプトがありません",
        "ERROR: ＣＧモードデータの読み込みに失敗しました",
    };
    EXPECT_EQ(boxes, expected);

    boxes.clear();
    source.Remove("num.csv");
    EXPECT_FALSE(data.LoadDataTables());
    // The other tables are still missing, yet there are just two boxes: loading stops at num.csv.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "ERROR: 変数データの読み込みに失敗しました");
    // The failed load also drops the eight variables read before.
    EXPECT_EQ(data.Vars().Count(), 0);
}

TEST_F(LoadTablesTest, SpeakerTable) {
    source.Add("name.csv", GameText("255,0,0,太郎\n0,0,255,花子\n300,-5,0,次郎\n"));
    ASSERT_TRUE(data.LoadSpeakerTable());
    ASSERT_EQ(data.Speakers().size(), 3u);
    EXPECT_EQ(data.Speakers()[1].colour, 255 << 16);
    // Fields are clamped, not masked: 300 becomes 255 and -5 becomes 0, where masking would give
    // 44 and 251. Red is the low byte and blue the third, hence 255 << 16 above.
    EXPECT_EQ(data.Speakers()[2].colour, 255);  // each field kept to its own byte
    source.Remove("name.csv");
    EXPECT_FALSE(data.LoadSpeakerTable());
    EXPECT_EQ(boxes.back(), "ERROR: NAME.csv がありません");
}

}  // namespace
