#pragma once
// What a pet body asks of the unit that owns it: the three reports of its life (death,
// a quiet removal, experience), the news that it was hurt, which the owner passes on to
// its other pets, and the name the pet's name row shows. The player implements it; a
// pet whose owner does not reports nothing and reads an owner character's own name.

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace game {

class PetOwner {
public:
    virtual ~PetOwner() = default;

    /// The pet died; the gear slots and bag places it dropped (a pet drops none).
    virtual void _on_pet_died(eng::Node* body, const std::vector<std::string>& dropped_slots,
                              const std::vector<int64_t>& dropped_indices) = 0;
    /// Scene code removed the pet without a death.
    virtual void _on_pet_despawned(eng::Node* body) = 0;
    /// After every experience gain, with the amount offered and the level before it.
    virtual void _on_pet_gain_exp(eng::Node* body, int64_t amount, int64_t level_before) = 0;
    /// The pet with `exclude_uid` lost `amount` hit points to the attacker.
    virtual void notify_pack_attacked(eng::Node* attacker, double amount, const std::string& exclude_uid) = 0;
    /// The owner's shown name, "" for none.
    virtual std::string owner_shown_name() const = 0;
};

}  // namespace game
