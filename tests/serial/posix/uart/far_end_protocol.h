// How the guest's tests learn what reached the host end of the line under test: the host's far
// end keeps every byte that arrives; on this byte it answers with a four-byte big-endian count
// followed by the bytes that arrived since its previous answer (the request itself not counted).
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kFarEndReportRequest = 0x05;  // ENQ: no transfer sends it
