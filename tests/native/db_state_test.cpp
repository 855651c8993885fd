/*
 * Exercises DbState, the library connection opened on first use, together with the library_store
 * reads and writes made through it. The DbTest fixture gives each test a state for a database path
 * in a fresh folder. Tests plant schemas, rows and triggers with run_sql over a separate raw
 * connection, then inspect the outcome with column_texts and single_text. Cases cover creation and
 * seeding, upgrading older schemas, restoring reference materials at each open, refusing other
 * programs' databases, errors that name the file, a poisoned lock, and path switches that open the
 * new file before letting go of the old.
 */
#include "db/db_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "db/library_store.h"
#include "db_fixture.h"

namespace ov::db {
namespace {

using testing::column_texts;
using testing::DbTest;
using testing::run_sql;
using testing::single_text;

namespace fs = std::filesystem;

// Only the part number is set; every optional field stays empty.
PartRecordInput part_input(std::string part_number) {
  PartRecordInput part;
  part.part_number = std::move(part_number);
  return part;
}

// Building a DbState touches nothing on disk; the first ensure_connection creates the folder and
// the file.
TEST_F(DbTest, NothingIsOpenedUntilTheFirstCommand) {
  EXPECT_FALSE(state_.is_open());
  EXPECT_FALSE(fs::exists(db_path()));
  ASSERT_TRUE(state_.ensure_connection().ok());
  EXPECT_TRUE(state_.is_open());
  EXPECT_TRUE(fs::exists(db_path()));
}

// The read opens the library, which creates both tables and seeds ten materials with ids 1 to 10
// in this order. The raw reads below then see those committed rows, and parts has its 17 columns
// in this order.
TEST_F(DbTest, AFreshDatabaseHasBothTablesAndTheTenSeedMaterialsInOrder) {
  auto materials = list_materials(state_, std::nullopt);
  ASSERT_TRUE(materials.ok()) << materials.error();
  EXPECT_EQ(column_texts(db_path(), "SELECT id || ' ' || name FROM materials ORDER BY id"),
            (std::vector<std::string>{"1 Copper", "2 Aluminum 6061", "3 FR-4", "4 Solder (SAC305)", "5 Silicon",
                                      "6 Ceramic (Alumina)", "7 TIM-3", "8 TIM-6", "9 Via-3810",
                                      "10 Typical Plastic Package"}));
  EXPECT_EQ(column_texts(db_path(), "SELECT name FROM pragma_table_info('parts')"),
            (std::vector<std::string>{"id", "part_number", "vendor_code", "description", "power", "rja", "rjb", "rjc",
                                      "tj_limit", "tc_limit", "package_type", "footprint", "height",
                                      "thermal_model_path", "material_name", "created_at", "updated_at"}));
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM parts"), "0");

  // The one anisotropic seed row, and exact doubles for the decimal values.
  for (const auto& m : *materials) {
    if (m.name == "Via-3810") {
      EXPECT_EQ(m.thermal_conductivity, 10.0);
      EXPECT_EQ(m.thermal_conductivity_horizontal, 38.0);
      EXPECT_EQ(m.thermal_conductivity_vertical, 10.0);
      EXPECT_EQ(m.density, 8900.0);
      EXPECT_EQ(m.emissivity, 0.35);
    }
    if (m.name == "Copper") {
      EXPECT_EQ(m.emissivity, 0.2);
      EXPECT_EQ(m.notes, "Copper plane and heat spreader reference");
      EXPECT_EQ(m.created_at.size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
    }
    if (m.name == "FR-4") {
      EXPECT_EQ(m.thermal_conductivity, 0.3);
    }
  }
}

// These tables belong to an older schema: parts lacks rja and material_name, and materials lacks
// the vertical conductivity while holding the horizontal one in capitals. Opening adds each
// missing column with NULL in existing rows. It matches names without regard to case, so no second
// horizontal column appears.
TEST_F(DbTest, AnOlderSchemaGainsItsMissingColumnsWithNullInExistingRows) {
  fs::create_directories(fs::path(db_path()).parent_path());
  run_sql(db_path(),
          "CREATE TABLE parts (id INTEGER PRIMARY KEY AUTOINCREMENT, part_number TEXT NOT NULL UNIQUE, "
          "vendor_code TEXT, description TEXT, power REAL, rjb REAL, rjc REAL, tj_limit REAL, tc_limit REAL, "
          "package_type TEXT, footprint TEXT, height REAL, thermal_model_path TEXT, "
          "created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
          "INSERT INTO parts (part_number, power) VALUES ('OLD-1', 2.5);"
          // A column that exists in other letter case counts as present.
          "CREATE TABLE materials (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
          "thermal_conductivity REAL NOT NULL, THERMAL_CONDUCTIVITY_HORIZONTAL REAL, density REAL NOT NULL, "
          "specific_heat REAL NOT NULL, emissivity REAL NOT NULL, notes TEXT, "
          "created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
          "INSERT INTO materials (name, thermal_conductivity, density, specific_heat, emissivity) "
          "VALUES ('Mine', 1, 2, 3, 0.5);");

  // list_parts is the first call, so it opens and upgrades the file before reading OLD-1.
  auto parts = list_parts(state_, std::nullopt);
  ASSERT_TRUE(parts.ok()) << parts.error();
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].power, 2.5);
  EXPECT_FALSE((*parts)[0].rja.has_value());
  EXPECT_FALSE((*parts)[0].material_name.has_value());

  // The counts are exact: vertical is added once, horizontal is not added in lower case, and the
  // capitalised column is kept.
  auto columns = column_texts(db_path(), "SELECT name FROM pragma_table_info('materials')");
  EXPECT_EQ(std::count(columns.begin(), columns.end(), "thermal_conductivity_vertical"), 1);
  EXPECT_EQ(std::count(columns.begin(), columns.end(), "thermal_conductivity_horizontal"), 0);
  EXPECT_EQ(std::count(columns.begin(), columns.end(), "THERMAL_CONDUCTIVITY_HORIZONTAL"), 1);
  // A table with rows gets no seed rows, only the four reference materials.
  EXPECT_EQ(column_texts(db_path(), "SELECT name FROM materials ORDER BY id"),
            (std::vector<std::string>{"Mine", "TIM-3", "TIM-6", "Via-3810", "Typical Plastic Package"}));
}

// At each open the four reference materials are set back to their seed values, while other rows
// keep what the user wrote, so Copper keeps 99 and "mine". A deleted reference row is inserted
// again, and because the table uses AUTOINCREMENT it gets an id above every one used so far.
TEST_F(DbTest, ReferenceMaterialsAreRestoredAtEveryOpenAndUserRowsKept) {
  ASSERT_TRUE(state_.ensure_connection().ok());
  run_sql(db_path(),
          "UPDATE materials SET thermal_conductivity = 99, notes = 'mine' WHERE name IN ('TIM-3', 'Copper');"
          "DELETE FROM materials WHERE name = 'Via-3810';");

  // A second DbState on the same file runs the restoring open; the fixture's connection stays open
  // meanwhile.
  DbState reopened(db_path());
  ASSERT_TRUE(reopened.ensure_connection().ok());
  // Concatenation renders the stored REAL as 3.0, showing the value was written as a number.
  EXPECT_EQ(single_text(db_path(), "SELECT thermal_conductivity || ' ' || notes FROM materials WHERE name = 'TIM-3'"),
            "3.0 Thermal interface material reference (3 W/mK)");
  EXPECT_EQ(single_text(db_path(), "SELECT thermal_conductivity || ' ' || notes FROM materials WHERE name = 'Copper'"),
            "99.0 mine");
  // Inserted again with its seed values, under a new id.
  EXPECT_EQ(single_text(db_path(), "SELECT (id > 10) || ' ' || thermal_conductivity_horizontal FROM materials "
                                   "WHERE name = 'Via-3810'"),
            "1 38.0");
}

// With TIM-3 gone, a row named TIM (Silicone) is renamed to TIM-3, keeping id 50 and its creation
// time. It then takes TIM-3's reference values, here a vertical conductivity of 3.0 and a density
// of 2500.
TEST_F(DbTest, TheOldTimRowBecomesTim3KeepingItsIdAndCreationTime) {
  ASSERT_TRUE(state_.ensure_connection().ok());
  run_sql(db_path(),
          "DELETE FROM materials WHERE name = 'TIM-3';"
          "INSERT INTO materials (id, name, thermal_conductivity, density, specific_heat, emissivity, created_at) "
          "VALUES (50, 'TIM (Silicone)', 1, 1, 1, 1, '2020-01-01 00:00:00');");

  DbState reopened(db_path());
  ASSERT_TRUE(reopened.ensure_connection().ok());
  EXPECT_EQ(single_text(db_path(), "SELECT id || ' ' || created_at || ' ' || thermal_conductivity_vertical || ' ' || "
                                   "density FROM materials WHERE name = 'TIM-3'"),
            "50 2020-01-01 00:00:00 3.0 2500.0");
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM materials WHERE name = 'TIM (Silicone)'"), "0");
}

// When both rows exist, the seeded TIM-3 keeps its id 7 and gets its density back to 2500, and the
// TIM (Silicone) row is deleted.
TEST_F(DbTest, WithBothTimRowsTheOldOneIsDeleted) {
  ASSERT_TRUE(state_.ensure_connection().ok());
  run_sql(db_path(),
          "UPDATE materials SET density = 1 WHERE name = 'TIM-3';"
          "INSERT INTO materials (name, thermal_conductivity, density, specific_heat, emissivity) "
          "VALUES ('TIM (Silicone)', 1, 1, 1, 1);");
  DbState reopened(db_path());
  ASSERT_TRUE(reopened.ensure_connection().ok());
  EXPECT_EQ(single_text(db_path(), "SELECT id || ' ' || density FROM materials WHERE name = 'TIM-3'"), "7 2500.0");
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM materials WHERE name = 'TIM (Silicone)'"), "0");
}

// Creating and seeding run as one transaction, so the aborted insert rolls back the eight
// materials before it and the parts table too. The state stays closed, and once the trigger is
// gone the next ensure_connection starts again and seeds all ten.
TEST_F(DbTest, AFailedSeedLeavesNothingAndTheNextOpenCompletesIt) {
  fs::create_directories(fs::path(db_path()).parent_path());
  // A trigger (standing in for a full disk, say) makes the ninth seed insert fail.
  run_sql(db_path(),
          "CREATE TABLE materials (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
          "thermal_conductivity REAL NOT NULL, thermal_conductivity_horizontal REAL, "
          "thermal_conductivity_vertical REAL, density REAL NOT NULL, specific_heat REAL NOT NULL, "
          "emissivity REAL NOT NULL, notes TEXT, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
          "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
          "CREATE TRIGGER refuse BEFORE INSERT ON materials WHEN NEW.name = 'Via-3810' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

  auto opened = state_.ensure_connection();
  ASSERT_FALSE(opened.ok());
  // The trigger's RAISE text comes back as the open's error, unchanged.
  EXPECT_EQ(opened.error(), "disk full");
  EXPECT_FALSE(state_.is_open());
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM materials"), "0");
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM sqlite_master WHERE name = 'parts'"), "0");

  run_sql(db_path(), "DROP TRIGGER refuse;");
  ASSERT_TRUE(state_.ensure_connection().ok());
  EXPECT_EQ(single_text(db_path(), "SELECT COUNT(1) FROM materials"), "10");
}

// Reads check the type of each stored value. An integer in a REAL column reads as a number. Text
// in a REAL column, a blob in a text column, or text that is not valid UTF-8 fails the whole list,
// naming the type, the column's index in the table's column order and its name.
TEST_F(DbTest, StoredValuesOfAnotherTypeFailTheReadWithTheColumnTypeText) {
  ASSERT_TRUE(state_.ensure_connection().ok());
  run_sql(db_path(), "INSERT INTO parts (part_number, power, height) VALUES ('INT', 5, NULL);");
  auto ok = list_parts(state_, std::nullopt);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ((*ok)[0].power, 5.0);  // a stored integer reads as a number

  struct Case {
    const char* sql;
    const char* error;
  };
  for (const Case& c : {
           Case{"UPDATE parts SET power = 'hot'", "Invalid column type Text at index: 4, name: power"},
           Case{"UPDATE parts SET vendor_code = x'41'", "Invalid column type Blob at index: 2, name: vendor_code"},
           Case{"UPDATE parts SET part_number = x'52'", "Invalid column type Blob at index: 1, name: part_number"},
           Case{"UPDATE parts SET description = CAST(x'ff' AS TEXT)",
                "Invalid column type Text at index: 3, name: description"},
       }) {
    // Each case starts from the valid row, so only the one bad value it plants is present.
    run_sql(db_path(), "UPDATE parts SET power = 5, vendor_code = NULL, part_number = 'INT', description = NULL");
    run_sql(db_path(), c.sql);
    auto read = list_parts(state_, std::nullopt);
    ASSERT_FALSE(read.ok()) << c.sql;
    EXPECT_EQ(read.error(), c.error);
  }
  run_sql(db_path(), "UPDATE materials SET density = NULL WHERE 0;");  // NOT NULL keeps nulls out
  // emissivity is index 7 in the materials column order.
  run_sql(db_path(), "UPDATE materials SET emissivity = 'shiny' WHERE name = 'Copper'");
  auto materials = list_materials(state_, std::nullopt);
  ASSERT_FALSE(materials.ok());
  EXPECT_EQ(materials.error(), "Invalid column type Text at index: 7, name: emissivity");
}

// An open that fails is not remembered: the state stays closed, and the next command tries again
// from scratch, succeeding once the folder is removed.
TEST_F(DbTest, AnOpenFailureIsAnsweredAndRetriedByTheNextCommand) {
  // A folder where the database file should be.
  fs::create_directories(db_path());
  auto first = list_parts(state_, std::nullopt);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "Cannot open the library \"" + db_path() + "\": it is a folder, not a regular file");
  EXPECT_FALSE(state_.is_open());

  fs::remove(db_path());
  auto second = list_parts(state_, std::nullopt);
  EXPECT_TRUE(second.ok());
  EXPECT_TRUE(state_.is_open());
}

// Making the parent folders fails at a regular file in the path, and the error quotes that file
// rather than the full database path.
TEST(DbOpen, AFolderThatCannotBeCreatedNamesWhatStandsInTheWay) {
  testing::TempDir dir;
  testing::write_file(dir / "blocker", "x");
  DbState state(dir / "blocker/lib/ostravane.db");
  auto opened = state.ensure_connection();
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "\"" + dir / "blocker" + "\" is a file, not a folder");
}

// A library of ours opens and is brought up to date whatever release made it; a database of
// another program at the library's path is refused and left exactly as it was.
TEST(DbOpen, OnlyADatabaseWithTheLibrarysMarksIsChanged) {
  // These tables lack rja and material_name in parts and both directional conductivities in
  // materials, so an accepted case must be upgraded to pass the material_name check below.
  const std::string old_parts =
      "CREATE TABLE parts (id INTEGER PRIMARY KEY AUTOINCREMENT, part_number TEXT NOT NULL UNIQUE, "
      "vendor_code TEXT, description TEXT, power REAL, rjb REAL, rjc REAL, tj_limit REAL, tc_limit REAL, "
      "package_type TEXT, footprint TEXT, height REAL, thermal_model_path TEXT, "
      "created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));";
  const std::string old_materials =
      "CREATE TABLE materials (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
      "thermal_conductivity REAL NOT NULL, density REAL NOT NULL, specific_heat REAL NOT NULL, "
      "emissivity REAL NOT NULL, notes TEXT, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
      "updated_at TEXT NOT NULL DEFAULT (datetime('now')));";
  struct Case {
    const char* what;
    std::string sql;  // empty: an empty file
    std::string refusal;  // empty: it opens
  };
  // Every refusal ends with this text after the case's reason.
  const std::string tail = "), so it was left unchanged; choose another database folder in Tool > Option";
  const std::vector<Case> cases = {
      {"an empty file", "", ""},
      {"an empty database", "PRAGMA user_version = 0;", ""},
      {"an older parts table alone", old_parts + "INSERT INTO parts (part_number) VALUES ('OLD-1');", ""},
      {"an older materials table alone", old_materials, ""},
      {"our tables beside one of the user's", old_parts + old_materials + "CREATE TABLE notes (text TEXT);", ""},
      {"another program's tables", "CREATE TABLE inventory (sku TEXT); CREATE TABLE orders (id INTEGER);",
       "it has no parts or materials table, only inventory, orders"},
      {"another program's parts table", "CREATE TABLE parts (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);",
       "its parts table has no column part_number"},
      {"our parts table beside a foreign materials table",
       old_parts + "CREATE TABLE materials (id INTEGER PRIMARY KEY, name TEXT, supplier TEXT);",
       "its materials table has no column thermal_conductivity"},
      // Nothing but views and triggers, or another program's mark in the header, is not an
      // empty database.
      {"a view alone", "CREATE VIEW totals AS SELECT 1 AS total;", "it has no parts or materials table, only totals (view)"},
      {"a view with its trigger",
       "CREATE VIEW totals AS SELECT 1 AS total; "
       "CREATE TRIGGER add_total INSTEAD OF INSERT ON totals BEGIN SELECT 1; END;",
       "it has no parts or materials table, only add_total (trigger), totals (view)"},
      {"a view named parts", "CREATE VIEW parts AS SELECT 1 AS id;", "it has no parts or materials table, only parts (view)"},
      {"another program's mark on an empty database", "PRAGMA application_id = 1196444487;",
       "its header marks it as another program's file, application_id 0x47504B47"},
      // The mark decides only whether an empty database is ours: tables of our marks are ours.
      {"a header mark over our tables", "PRAGMA application_id = -1;" + old_parts + old_materials, ""},
  };
  // Each case gets its own folder. An empty SQL text means a zero-byte file written directly;
  // otherwise run_sql builds the database through a raw connection. Accepted cases must end with
  // parts.material_name, and refused ones with the exact message and the file unchanged byte for
  // byte.
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string path = dir / "ostravane.db";
    if (c.sql.empty()) testing::write_file(path, "");
    else run_sql(path, c.sql.c_str());
    // No snapshot is kept for the empty file, since that case opens and never reaches the
    // comparison.
    const std::string before = c.sql.empty() ? "" : testing::read_file(path);
    DbState state(path);
    auto opened = state.ensure_connection();
    if (c.refusal.empty()) {
      ASSERT_TRUE(opened.ok()) << c.what << ": " << opened.error();
      EXPECT_EQ(single_text(path, "SELECT COUNT(1) FROM pragma_table_info('parts') WHERE name = 'material_name'"), "1")
          << c.what;
      continue;
    }
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_EQ(opened.error(), "\"" + path + "\" is not a part library of this program (" + c.refusal + tail) << c.what;
    EXPECT_EQ(testing::read_file(path), before) << c.what;
  }
}

TEST(DbOpen, AFileThatIsNotADatabaseIsAnsweredNamingTheFile) {
  testing::TempDir dir;
  // 4096 bytes of 'x' carry no SQLite header, and SQLite's own message is prefixed with the file's
  // path.
  testing::write_file(dir / "ostravane.db", std::string(4096, 'x'));
  DbState state(dir / "ostravane.db");
  auto opened = state.ensure_connection();
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "Cannot open the library \"" + dir / "ostravane.db" + "\": file is not a database");
}

// A library whose parts table is damaged (one page overwritten, as a failing disk or a copy
// cut mid-page leaves it) opens, as its schema reads, and the read of its parts names the file
// with SQLite's words: "database disk image is malformed" alone says nothing of where.
TEST(DbOpen, ADamagedLibraryIsAnsweredNamingTheFile) {
  testing::TempDir dir;
  const std::string path = dir / "ostravane.db";
  {
    // The state is closed at the end of this block, before the file's bytes are rewritten.
    DbState state(path);
    // Two hundred parts with 200-character descriptions, about 40 KB of text, spread the parts
    // table over many pages beyond its root.
    for (int i = 0; i < 200; ++i) {
      PartRecordInput part;
      part.part_number = "P" + std::to_string(i);
      part.description = std::string(200, 'd');
      ASSERT_TRUE(upsert_part(state, part).ok());
    }
  }
  const int page_size = std::stoi(single_text(path, "PRAGMA page_size"));
  const int root = std::stoi(single_text(path, "SELECT rootpage FROM sqlite_master WHERE name = 'parts'"));
  std::string bytes = testing::read_file(path);
  // rootpage counts pages from 1, so page N starts at byte (N - 1) times the page size; for
  // example, root 3 with 4096-byte pages starts at byte 8192.
  const auto page = static_cast<std::size_t>(root - 1) * static_cast<std::size_t>(page_size);
  ASSERT_LT(page + 8, bytes.size());
  // The page's type byte and its cell count turned to what no b-tree page holds.
  bytes.replace(page, 8, std::string(8, '\xff'));
  testing::write_file(path, bytes);

  // The open succeeds because the schema pages are intact; the damage shows only when the parts
  // are read.
  DbState state(path);
  auto parts = list_parts(state, std::nullopt);
  ASSERT_FALSE(parts.ok());
  EXPECT_EQ(parts.error(), "The library \"" + path + "\" is damaged: database disk image is malformed");
}

// A path beginning with "file:" is opened as a plain file name, not a URI. The working folder is
// moved into the temporary one so the relative path lands there, and it is restored before any
// assertion can return early.
TEST(DbOpen, AFolderNamedLikeAUriIsAPlainFolder) {
  testing::TempDir dir;
  fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  // Relative, so as a URI it would mean "open read-only, in memory".
  DbState state("file:lib?mode=memory/ostravane.db");
  auto opened = state.ensure_connection();
  fs::current_path(old_cwd);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "file:lib?mode=memory" / "ostravane.db"));
}

// connect() hands out the connection under its lock. Leaving that scope by an exception, here with
// a transaction still open, poisons the lock. The next command answers kPoisonedLockText once and
// drops the connection, which throws away HALF; the command after that reopens the file.
TEST_F(DbTest, AFailureInsideTheLockIsAnsweredOnceThenTheLibraryOpensAgain) {
  ASSERT_TRUE(state_.ensure_connection().ok());
  try {
    auto locked = state_.connect();
    ASSERT_TRUE(locked.ok());
    ASSERT_TRUE(execute(locked->get(), "BEGIN; INSERT INTO parts (part_number) VALUES ('HALF');").ok());
    throw std::runtime_error("body failed");
  } catch (const std::runtime_error&) {
  }

  auto poisoned = list_parts(state_, std::nullopt);
  ASSERT_FALSE(poisoned.ok());
  EXPECT_EQ(poisoned.error(), kPoisonedLockText);
  EXPECT_FALSE(state_.is_open());  // dropped, and with it the half-done write

  auto after = list_parts(state_, std::nullopt);
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_TRUE(after->empty());
  EXPECT_TRUE(state_.is_open());
}

// An ordinary error result, here the seeded Copper name clashing, passes SQLite's text through.
// Unlike the exception above, it leaves the lock usable for the next read.
TEST_F(DbTest, AnErrorResultLeavesTheLockUsable) {
  auto failed = upsert_material(state_, MaterialInput{{"Copper", 1, {}, {}, 1, 1, 1, {}}, std::nullopt});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "UNIQUE constraint failed: materials.name");
  EXPECT_TRUE(list_materials(state_, std::nullopt).ok());
}

// set_database_path opens the new file first; if that fails, the old path and open connection
// stay. An optional step runs between that open and the swap, and its failure also keeps
// everything as it was. A call with neither failure moves the state to the new, empty library.
TEST_F(DbTest, SetDatabasePathOpensTheNewFileBeforeLettingGoOfTheOld) {
  ASSERT_TRUE(upsert_part(state_, part_input("KEEP")).ok());
  std::string blocked = dir_ / "blocked";
  testing::write_file(blocked, "x");

  auto refused = state_.set_database_path(blocked + "/ostravane.db");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "\"" + blocked + "\" is a file, not a folder");
  EXPECT_EQ(*state_.path(), db_path());
  auto still = list_parts(state_, std::nullopt);
  ASSERT_TRUE(still.ok());
  EXPECT_EQ(still->size(), 1u);

  // A step between open and swap that fails leaves everything as it was too.
  std::string other = dir_ / "other/ostravane.db";
  // The step returns a Status, and a failure from it comes back as the call's error.
  auto vetoed = state_.set_database_path(other, [] { return Status<>(fail("settings not saved")); });
  ASSERT_FALSE(vetoed.ok());
  EXPECT_EQ(vetoed.error(), "settings not saved");
  EXPECT_EQ(*state_.path(), db_path());

  ASSERT_TRUE(state_.set_database_path(other).ok());
  EXPECT_EQ(*state_.path(), other);
  EXPECT_TRUE(state_.is_open());
  auto moved = list_parts(state_, std::nullopt);
  ASSERT_TRUE(moved.ok());
  EXPECT_TRUE(moved->empty());
}

// While the library is still to come from an earlier data folder, no empty one is made in
// its place: every library command says why, and once the file is there it opens as ever.
TEST_F(DbTest, ALibraryHeldBackIsNotCreatedEmpty) {
  // hold_back_creation takes a path and a message. While no file is there, each library command
  // tested here answers with that message and makes neither the file nor its folder.
  state_.hold_back_creation(db_path(), "The library could not be brought over");
  EXPECT_EQ(list_parts(state_, std::nullopt).error(), "The library could not be brought over");
  EXPECT_EQ(upsert_part(state_, part_input("U1")).error(), "The library could not be brought over");
  EXPECT_FALSE(fs::exists(db_path()));
  EXPECT_FALSE(fs::exists(fs::path(db_path()).parent_path()));
  // Another folder is not held back, nor the file once it has come.
  ASSERT_TRUE(state_.set_database_path(dir_ / "other/ostravane.db"));
  ASSERT_TRUE(upsert_part(state_, part_input("ELSEWHERE")));
  { DbState arrived(db_path()); ASSERT_TRUE(arrived.ensure_connection()); }
  ASSERT_TRUE(state_.set_database_path(db_path()));
  EXPECT_TRUE(list_parts(state_, std::nullopt));
}

}  // namespace
}  // namespace ov::db
