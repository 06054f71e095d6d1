// Paths as the game writes them ("cdrom0:\KOVIR\MODULES\KOVIR.IRX;1",
// "KOVIR\data\stage\stage.afs") turned into the names of their elements. The
// disc matches each element ignoring case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// An optional "cdrom0:" device and leading separators are dropped, "\" and "/"
// both separate, empty and "." elements are skipped, ".." goes up, and a
// ";<digits>" version is cut from every element. An empty result is the
// disc's top directory. False, with the reason, for another device or a ".."
// above the top.
bool disc_path_split(std::string_view path, std::vector<std::string>* elements, std::string* why);

// ASCII letters compare without case; every other byte as it is.
bool disc_name_equal(std::string_view a, std::string_view b);

// A game path as messages show it: with "/" between its elements, as the disc
// stores them, wherever the game wrote "\". Only for what is shown; the game
// opens files by the path it wrote.
std::string disc_path_shown(std::string_view path);
