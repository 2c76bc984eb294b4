# Writes a copy of the upkeep rules with one rule changed: a step costs 0.29 of a food unit instead
# of 0.19. Linked before the game library into a second kr, it stands in for a build that breaks
# one rule; kr-verify must name the step, the key and the DS field where the runs part.
file(READ "${IN}" text)
set(rule "constexpr uint8_t FOOD_STEP = 0x19;")
string(FIND "${text}" "${rule}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "alter_rule.cmake: '${rule}' is no longer in ${IN}; pick another rule to change")
endif()
string(REPLACE "${rule}" "constexpr uint8_t FOOD_STEP = 0x29;" text "${text}")
file(WRITE "${OUT}" "${text}")
