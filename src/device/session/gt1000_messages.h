#pragma once

// The user texts of the session's failures. `label` is the session's name of
// the unit ("GT-1000", "ZI-1000VUVI" or "GT-1000 / ZI-1000VUVI").

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvane::device::gt1000 {

inline constexpr std::string_view MSG_NO_REPLY =
    "A GT-1000 ou ZI-1000VUVI não respondeu. Confira o cabo USB, o driver e se a pedaleira está "
    "ligada.";
inline constexpr std::string_view MSG_NO_PORT =
    "Nenhuma porta MIDI da GT-1000 ou ZI-1000VUVI encontrada. Confira o cabo USB e o driver da "
    "Boss.";
inline constexpr std::string_view MSG_WRONG_DEVICE =
    "O aparelho conectado não é uma GT-1000 nem uma ZI-1000VUVI.";
inline constexpr std::string_view MSG_CORE_NO_BLUETOOTH =
    "A ZI-1000VUVI não tem Bluetooth. Conecte pelo cabo USB.";
inline constexpr std::string_view MSG_PATCH_CHANGED =
    "A pedaleira trocou de patch durante a leitura.";
inline constexpr std::string_view MSG_CLEAR_UNCONFIRMED =
    "A pedaleira não confirmou o CLEAR do patch.";

std::string msg_level_unanswered(std::string_view label);
std::string msg_assign_write_failed(int assign, std::string_view failure);
// `version` is the model's entry of params::models::FIRMWARE.
std::string msg_firmware_old(std::string_view label, std::string_view version);
std::string msg_firmware_new(std::string_view label, std::string_view app_name);
std::string msg_read_incomplete(std::string_view label, std::int64_t address, std::size_t got,
                                std::size_t asked);
std::string msg_not_ready(std::string_view label, int tries);
// `slot_name` is params::address::slot_name of the slot.
std::string msg_write_unconfirmed(std::string_view slot_name);

}  // namespace zelvane::device::gt1000
