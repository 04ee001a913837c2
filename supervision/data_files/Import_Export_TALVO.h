#pragma once
// The Talvo recorders' data file (".tad", ".txt") and the cooking recipes of
// the graph tools ("recettes.ini" under the install root).
#include "data_files/file_common.h"

namespace tessaly {

[[nodiscard]] file_result SaveTalvoDataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                              double end);
// Reads into a copy of the record (given the model's defaults) and a fresh
// data set; both are handed over only when the whole file was read.
[[nodiscard]] file_result OpenTalvoDataFile(const QString& path, LoggerRecord& record, data_set& set);

using recipe_table = one_based<RecipeRecord, kMaxRecipes>;

QString RecipeFilePath();
// What the recipe file can hold: 99 blocks of six lines take some 35 KB with
// every name at 254 characters.
constexpr qint64 kRecipeFileMaxBytes = qint64(256) << 10;
// Writes the recipes to the recipe file: 99 blocks of six lines, each under
// its "[Recette n]" header, through a temporary file; a failure is returned
// (and logged) and the file already there stays whole.
[[nodiscard]] file_result SaveRecipes(const recipe_table& recipes);
// Reads the recipe file into the recipes, each recipe from the block under its
// own header (found without regard to case); creates the file with the
// defaults when it is missing. Fields that cannot be read keep their values;
// a file that cannot be read (not a regular file, larger than
// kRecipeFileMaxBytes) changes nothing, is logged and comes back as a warning.
// A failure is a missing file that could not be created.
[[nodiscard]] file_result LoadRecipes(recipe_table& recipes);
// All 99 recipes to the defaults with these values.
void DefaultRecipes(recipe_table& recipes, float tref, float z, float tstart);

} // namespace tessaly
