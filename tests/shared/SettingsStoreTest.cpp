// The settings store: the 39 settings, folders, fixed areas and window positions in the INI store.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

#include "shared/Utils.h"

namespace lumi {
namespace {


class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Norvale", "Lumidoc");
        s.clear();
        s.sync();
    }
    static void Put(const char* name, const QVariant& value) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Norvale", "Lumidoc");
        s.setValue(name, value);
        s.sync();
    }
    static QVariant Get(const char* name) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Norvale", "Lumidoc");
        return s.value(name);
    }
    static bool Has(const char* name) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Norvale", "Lumidoc");
        return s.contains(name);
    }
};

TEST_F(SettingsStoreTest, StoreIsTheIniFileBelowTheConfigFolder) {
    SaveFormPos("FViewTrans", {1, 2});
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Norvale/Lumidoc.ini";
    ASSERT_TRUE(QFile::exists(expected));
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("FViewTrans_L=1"));
    EXPECT_TRUE(text.contains("FViewTrans_T=2"));
}

TEST_F(SettingsStoreTest, EmptyStoreLoadsTheDefaults) {
    TEnvSettings s;
    s.SpotWidth = 1234;
    s.RotateAngle = 7.0f;
    LoadEnvSettings(s);
    EXPECT_EQ(s, TEnvSettings{});
    EXPECT_EQ(s.SpotWidth, 9);
    EXPECT_EQ(s.WhiteThreshold, 216);
    EXPECT_EQ(s.GridColor, 8421504);
    EXPECT_EQ(s.PaperHeight, 297);
    EXPECT_EQ(s.JpegQuality, 80);
    EXPECT_EQ(s.RotateAngle, 1.0f);
    EXPECT_EQ(EnvSettingNames().size(), 38u);
}

TEST_F(SettingsStoreTest, EveryValueRoundTripsUnderItsName) {
    TEnvSettings saved;
    int i = 0;
    for (const auto& entry : EnvSettingNames()) saved.*entry.Field = 1000 + 7 * i++;
    saved.HorzAlignOffset = -25;         // negative numbers survive as DWORDs do
    saved.GridColor = 0x00FFFFFF;
    saved.OutlineColor = -1;             // $FFFFFFFF
    saved.RotateAngle = 0.25f;
    SaveEnvSettings(saved);

    TEnvSettings loaded;
    LoadEnvSettings(loaded);
    EXPECT_EQ(loaded, saved);
    // Each value sits under its own name.
    i = 0;
    for (const auto& entry : EnvSettingNames()) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(Get(entry.Name).toString().toLongLong(), saved.*entry.Field);
    }
    EXPECT_EQ(Get("R").toByteArray().size(), 8);
}

TEST_F(SettingsStoreTest, AngleIsNarrowedToSinglePrecision) {
    TEnvSettings saved;
    saved.RotateAngle = 1.1f;
    SaveEnvSettings(saved);
    // The stored double is the float widened, and the load narrows it back.
    const QByteArray bytes = Get("R").toByteArray();
    double stored = 0;
    ASSERT_EQ(bytes.size(), 8);
    std::memcpy(&stored, bytes.constData(), 8);
    EXPECT_EQ(stored, static_cast<double>(1.1f));
    TEnvSettings loaded;
    LoadEnvSettings(loaded);
    EXPECT_EQ(loaded.RotateAngle, 1.1f);

    // A double written by someone else is narrowed to the nearest float.
    const double angle = 2.3;
    QByteArray raw(8, '\0');
    std::memcpy(raw.data(), &angle, 8);
    Put("R", raw);
    LoadEnvSettings(loaded);
    EXPECT_EQ(loaded.RotateAngle, static_cast<float>(2.3));
}

TEST_F(SettingsStoreTest, MissingAndWrongTypeValuesKeepTheirDefaultsAlone) {
    Put("Bo", 7);
    TEnvSettings s;
    LoadEnvSettings(s);
    TEnvSettings expected;
    expected.BoldLevel = 7;
    EXPECT_EQ(s, expected);

    Put("W", "abc");                        // text where a number belongs
    Put("H", QByteArray("\x01\x02", 2));    // binary where a number belongs
    Put("M", "1,2");                        // reads as a list
    Put("R", 5);                            // the angle as a number instead of 8 bytes
    Put("jQ", 95);                          // after the bad ones: still read
    Put("GC", "4294967295");                // the full DWORD range
    LoadEnvSettings(s);
    expected.JpegQuality = 95;
    expected.GridColor = -1;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.RotateAngle, 1.0f);

    Put("R", QByteArray(4, '\0'));  // binary of the wrong size
    LoadEnvSettings(s);
    EXPECT_EQ(s.RotateAngle, 1.0f);
}

TEST_F(SettingsStoreTest, FoldersDefaultToProgramAndHomeFolder) {
    SourceFolder = "unchanged";
    SaveFolder = "unchanged";
    LoadFolders();
    EXPECT_EQ(SourceFolder, QCoreApplication::applicationDirPath().toStdString() + "/");
    EXPECT_EQ(SaveFolder, QDir::homePath().toStdString() + "/");

    SourceFolder = "/scan/원본/";
    SaveFolder = "";
    SaveFolders();
    EXPECT_EQ(Get("open").toString().toStdString(), "/scan/원본/");
    SourceFolder = "x";
    SaveFolder = "y";
    LoadFolders();
    EXPECT_EQ(SourceFolder, "/scan/원본/");
    EXPECT_EQ(SaveFolder, "");  // stored empty stays empty
}

TEST_F(SettingsStoreTest, FixedAreasStopAtTheFirstEmptyRectangle) {
    Put("Fixed0", "10,20,110,220");
    Put("Fixed1", "0,0,0,0");
    Put("Fixed2", "5,5,50,50");
    std::vector<TRect> list{{1, 1, 2, 2}};
    LoadFixedAreas(list);
    ASSERT_EQ(list.size(), 2u);  // appended to what the list held
    EXPECT_EQ(list[1], Rect(10, 20, 110, 220));

    // Fields that are not numbers read as 0.
    Put("Fixed1", "x,7,30,");
    list.clear();
    LoadFixedAreas(list);
    EXPECT_EQ(list.size(), 1u);  // bottom 0 ends the list
    Put("Fixed1", "x,7,30,40");
    list.clear();
    LoadFixedAreas(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], Rect(0, 7, 30, 40));
}

TEST_F(SettingsStoreTest, SavingFixedAreasReplacesTheStoredOnes) {
    SaveFixedAreas({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    SaveFixedAreas({{10, 20, 110, 220}});
    EXPECT_EQ(Get("Fixed0").toString(), "10,20,110,220");
    EXPECT_FALSE(Has("Fixed1"));
    EXPECT_FALSE(Has("Fixed2"));
    std::vector<TRect> list;
    LoadFixedAreas(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], Rect(10, 20, 110, 220));

    // The removal stops at the first empty value; what lies behind it stays.
    Put("Fixed1", "");
    Put("Fixed2", "5,5,50,50");
    SaveFixedAreas({});
    EXPECT_FALSE(Has("Fixed0"));
    EXPECT_TRUE(Has("Fixed2"));
}

TEST_F(SettingsStoreTest, FormPositionsRoundTripAndDefaultToZero) {
    TPoint p{3, 4};
    LoadFormPos("FViewZoom", p);
    EXPECT_EQ(p, (TPoint{0, 0}));
    SaveFormPos("FViewZoom", {-120, 340});
    LoadFormPos("FViewZoom", p);
    EXPECT_EQ(p, (TPoint{-120, 340}));
    Put("FAutoTrans_L", 15);
    LoadFormPos("FAutoTrans", p);
    EXPECT_EQ(p, (TPoint{15, 0}));
}

// Another program (a child process) writes while this one has loaded; each sees the other's values
// at its next call, and neither write loses the other's.
TEST_F(SettingsStoreTest, TwoProgramsSeeEachOthersWrites) {
    TEnvSettings mine;
    mine.BoldLevel = 6;
    SaveEnvSettings(mine);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TEnvSettings theirs;
        LoadEnvSettings(theirs);
        const bool sawMine = theirs.BoldLevel == 6;
        SaveFormPos("FAutoTrans", {77, 88});
        theirs.JpegQuality = 42;
        SaveEnvSettings(theirs);
        _exit(sawMine ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see the parent's setting";

    TPoint p;
    LoadFormPos("FAutoTrans", p);
    EXPECT_EQ(p, (TPoint{77, 88}));
    TEnvSettings loaded;
    LoadEnvSettings(loaded);
    EXPECT_EQ(loaded.JpegQuality, 42);
    EXPECT_EQ(loaded.BoldLevel, 6);

    SaveFormPos("FViewTrans", {1, 1});
    LoadFormPos("FAutoTrans", p);
    EXPECT_EQ(p, (TPoint{77, 88}));
}

}  // namespace
}  // namespace lumi
