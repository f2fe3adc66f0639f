/*
 * Checks that a default settings record serialises to exactly 104 bytes.
 */
#include <gtest/gtest.h>
#include "settings_file.h"
TEST(Record, Size) { EXPECT_EQ(varnhold::TSettingsRecord{}.to_bytes().size(), 104u); }
