/*
 * Holds the one catalogue of the process and finds its entries by scanning for an id. Instance()
 * loads it on first use, logs what went wrong, gives each car a record carrying its own id and
 * only then publishes it. AdoptSavedRecords then joins catalogue and save by sharing record
 * objects in both directions, so a later edit made through either side is seen by both. It relies
 * on OnEnable having run, because records are matched to cars by carId.
 */
#include "game/frontend/ArchiveAssetCollection.h"

#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/time/Engine.h"

namespace vantor {

namespace {
std::unique_ptr<ArchiveAssetCollection>& Slot() {
    static std::unique_ptr<ArchiveAssetCollection> catalogue;
    return catalogue;
}

template <class T>
int IndexOf(const std::vector<T>& list, std::string_view id) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the vector itself, so it is good only until the list changes or the
// catalogue is replaced or reset.
template <class T>
const T* Find(const std::vector<T>& list, std::string_view id) {
    int i = IndexOf(list, id);
    return i < 0 ? nullptr : &list[size_t(i)];
}
}  // namespace

TexturePtr ArchiveTireTemplate::Texture() const {
    // A made image is kept for later calls; a factory that returned null is asked again next time.
    if (!texture && makeTexture) texture = makeTexture();
    return texture;
}

TexturePtr ArchiveDecal::Texture() const {
    if (!texture && makeTexture) texture = makeTexture();
    return texture;
}

ArchiveAssetCollection& ArchiveAssetCollection::Instance() {
    auto& slot = Slot();
    if (!slot) {
        auto loaded = std::make_unique<ArchiveAssetCollection>();
        std::vector<std::string> errors;
        LoadArchiveAssetCollection(*loaded, ContentDir::Get().string(), errors);
        for (const std::string& e : errors) Log::Warn(e);
        loaded->loadErrors = std::move(errors);
        loaded->OnEnable();
        // Filled last, so an exception while loading leaves the slot empty and the next call tries
        // again.
        slot = std::move(loaded);
    }
    return *slot;
}

void ArchiveAssetCollection::SetInstance(std::unique_ptr<ArchiveAssetCollection> catalogue) {
    // A null catalogue is accepted and empties the slot, as Reset() does. References taken from
    // the old Instance() end here.
    if (catalogue) catalogue->OnEnable();
    Slot() = std::move(catalogue);
}

void ArchiveAssetCollection::Reset() { Slot().reset(); }

void ArchiveAssetCollection::OnEnable() {
    for (auto& car : cars) {
        if (!car.property) car.property = std::make_shared<CarCustomizeProperty>();
        car.property->carId = car.id;
    }
}

const ArchiveCarTemplate* ArchiveAssetCollection::GetCars(std::string_view id) const { return Find(cars, id); }
const ArchiveHeroTemplate* ArchiveAssetCollection::GetHeros(std::string_view id) const { return Find(heros, id); }
const ArchiveTireTemplate* ArchiveAssetCollection::GetTires(std::string_view id) const { return Find(tires, id); }
const ArchiveRimTemplate* ArchiveAssetCollection::GetRims(std::string_view id) const { return Find(rims, id); }
const ArchiveWheelTemplate* ArchiveAssetCollection::GetWheels(std::string_view id) const { return Find(wheels, id); }
int ArchiveAssetCollection::GetCarIndex(std::string_view id) const { return IndexOf(cars, id); }
int ArchiveAssetCollection::GetTireIndex(std::string_view id) const { return IndexOf(tires, id); }
int ArchiveAssetCollection::GetRimIndex(std::string_view id) const { return IndexOf(rims, id); }
int ArchiveAssetCollection::GetWheelIndex(std::string_view id) const { return IndexOf(wheels, id); }
int ArchiveAssetCollection::GetDecalIndex(std::string_view id) const { return IndexOf(decals, id); }

TexturePtr ArchiveAssetCollection::GetDecal(std::string_view id) const {
    const ArchiveDecal* d = Find(decals, id);
    return d ? d->Texture() : nullptr;
}

void ArchiveAssetCollection::AdoptSavedRecords(CarData& carData) {
    for (const auto& record : carData.carCustomizeKeepers) {
        if (!record) continue;
        for (auto& car : cars)
            if (car.id == record->carId) {
                car.property = record;
                break;
            }
    }
    for (const std::string& id : carData.carIds) {
        // Records appended below count too, so an id owned twice still gets one record.
        if (carData.GetCustomizeProperty(id)) continue;
        for (auto& car : cars)
            if (car.id == id && car.property) {
                carData.carCustomizeKeepers.push_back(car.property);
                break;
            }
    }
}

void ArchiveAssetCollection::RegisterCarTemplates(Engine& engine) const {
    // A car without a builder is passed over and gets no template under its id.
    for (const auto& car : cars)
        if (car.build) engine.GetTemplates().Register(car.id, car.build);
}

}  // namespace vantor
