#pragma once
// Finding the content files of one kind in a folder (car_*.json, character_*.json).
#include <string>
#include <vector>

namespace vantor {

// The regular .json files of dir whose names start with prefix, sorted by path. False when
// the folder cannot be listed.
bool ListJsonFiles(const std::string& dir, const std::string& prefix, std::vector<std::string>& files);

}  // namespace vantor
