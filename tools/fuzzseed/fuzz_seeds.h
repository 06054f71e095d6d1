// Seed inputs for the fuzz targets of tests/fuzz, made by the writers: for
// each target, a few small files the game loads as they are.
#pragma once
#include "platform/types.h"

#include <map>
#include <string>
#include <vector>

std::map<std::string, std::vector<std::vector<u8>>> fuzz_seeds_build();
