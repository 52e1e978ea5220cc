// power_apply: answers at once; the plan switch runs on its own thread and nobody learns
// whether it worked (the page re-reads the state it cares about).
#include <thread>

#include "commands.hpp"
#include "power_plan.hpp"

namespace kx {

void add_power_commands(std::vector<Command>& table) {
    table.push_back({"power_apply", [](HostContext&, const Args& a, platform::Reply reply) {
                         const bool max = a.text("mode") == "max";
                         std::optional<std::string> original = a.text_or_null("original");
                         std::thread([max, original] { apply_power_plan(max, original, run_plan_tool); }).detach();
                         reply(true, nullptr);
                     }});
}

}  // namespace kx
