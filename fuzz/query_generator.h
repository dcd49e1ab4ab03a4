// Queries derived from the grammar's own rules, every choice steered by input bytes, so that a
// fuzzer mutating the bytes explores texts that parse and reach the executor deeply.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarn::fuzz {

// One `statement` derived from the Cypher grammar. Names, numbers and texts come from small
// fixed sets that the fixture graph uses, so patterns match and variables meet again. Deep or
// long derivations are closed along their shortest way out.
std::string generate_query(std::span<const std::uint8_t> choices);

}  // namespace tarn::fuzz
