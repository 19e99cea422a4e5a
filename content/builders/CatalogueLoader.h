#pragma once
// Reads content/cars/catalogue.json into the asset catalogue: the six ordered lists (cars,
// tires, rims, wheel sets, decals, heroes). Every problem is reported as
// "file: field: problem"; unknown fields are refused, ids must be unique within a list, and
// a car whose default record names a wheel set, rim, tire or decal the catalogue lacks gets
// that field's default back.
#include <string>
#include <vector>

#include "content/builders/CarVisuals.h"
#include "content/builders/VelkCarTemplates.h"
#include "game/frontend/ArchiveAssetCollection.h"

namespace vantor {

// Parses a catalogue text (file names the source in messages). Car files are read from
// contentDir/cars/<id>.json, hero definitions are checked under contentDir.
bool ParseArchiveAssetCollection(const std::string& text, const std::string& file, const std::string& contentDir,
                                 ArchiveAssetCollection& out, std::vector<std::string>& errors);

// Fills root with a complete catalogue car: the drivable car, its body look and its
// keepers, sharing the given customization record.
void BuildCatalogueCar(SceneObject& root, const VelkCarDefinition& def, std::shared_ptr<CarCustomizeProperty> property);

}  // namespace vantor
