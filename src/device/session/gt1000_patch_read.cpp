// Block reads and whole-patch reads: the bytes of a block instance decoded
// into display values, and a patch read block by block (all at once first,
// on a link that pipelines) into a Patch record.

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "device/session/stompbox.h"
#include "params/fx_types.h"
#include "params/mdly_time.h"
#include "params/models.h"
#include "params/spec.h"

namespace zelvane::device {

namespace {

// Raw values spanning more than this many numbers are looked up in the
// parameter's own map instead of a table of their own.
constexpr std::int64_t DENSE_SPAN = 8192;

// One parameter a block read decodes: where its bytes lie in the block, and
// its display values laid out by raw value so that decoding is an index.
struct Slot {
    std::string name;
    const params::spec::ParamEntry* entry;
    std::size_t offset;
    std::size_t width;
    bool raw_only;  // CHAIN ELEMENTs stay raw numbers
    std::int64_t lo = 0;
    std::vector<Json> shown;  // display value of raw lo + i

    Json display(std::int64_t raw) const {
        if (raw_only) return raw;
        if (raw >= lo && raw - lo < std::int64_t(shown.size())) return shown[std::size_t(raw - lo)];
        return gt1000::_from_raw(*entry, raw);
    }
};

// The same answers as _from_raw, for every raw value between the lowest and
// the highest the parameter's values give.
void lay_out(Slot& slot) {
    if (slot.raw_only) return;
    gt1000::_from_raw(*slot.entry, 0);  // builds the parameter's map
    const auto& values = slot.entry->from_raw_cache.peek()->values;
    if (values.empty()) return;
    const std::int64_t lo = values.begin()->first, hi = values.rbegin()->first;
    if (hi - lo >= DENSE_SPAN) return;
    slot.lo = lo;
    slot.shown.reserve(std::size_t(hi - lo + 1));
    for (std::int64_t raw = lo; raw <= hi; ++raw) {
        const auto it = values.find(raw);
        slot.shown.push_back(it == values.end() ? Json(raw) : it->second);
    }
}

// How to read and decode one block on one model, worked out once.
struct BlockPlan {
    int size = 0;
    std::vector<int> cuts;
    std::vector<Slot> slots;           // in database order
    std::vector<std::size_t> by_name;  // the slots in the context's key order
    // MASTER DELAY only: where TYPE and TIME sit among the slots.
    std::optional<std::size_t> type;
    std::optional<std::size_t> time;
};

// One block instance of a whole-patch read, in reading order.
struct Step {
    enum class Kind {
        block,      // a block of PATCH_BLOCKS
        fx_sub,     // an FX type sub-block of the FX instance read just before
        companion,  // PatchMstDelay2, read with every MASTER DELAY
    };
    std::string block;
    int inst;
    std::string key;
    Kind kind;
};

using session_detail::starts_with_any;

std::string block_key(std::string_view block, int inst) {
    std::string key(block);
    if (inst != 1) {
        key += '[';
        key += std::to_string(inst);
        key += ']';
    }
    return key;
}

std::unique_ptr<BlockPlan> build_plan(std::string_view block, const std::string& model) {
    const params::spec::Block& params = params::spec::load_spec().at(std::string(block));
    auto plan = std::make_unique<BlockPlan>();
    plan->size = params::address::block_size(block, model);
    if (auto split = gt1000::READ_SPLIT().find(std::string(block));
        split != gt1000::READ_SPLIT().end())
        plan->cuts = split->second;
    const bool mdly = block == "PatchMstDelay";
    for (const auto& [name, entry] : params) {
        if (gt1000::_skip(name) || !entry.offset || !params::models::available(block, name, model))
            continue;
        const auto offset = std::size_t(params::address::param_offset(entry));
        const auto width = std::size_t(std::max(entry.width(), 1));
        // The block size covers every parameter the model has; this only
        // guards against a database that contradicts itself.
        if (offset + width > std::size_t(plan->size)) continue;
        if (mdly && name == "TYPE") plan->type = plan->slots.size();
        if (mdly && name == "TIME") plan->time = plan->slots.size();
        Slot& slot = plan->slots.emplace_back(
            Slot{name, &entry, offset, width, starts_with_any(name, gt1000::RAW_ONLY), 0, {}});
        lay_out(slot);
    }
    plan->by_name.resize(plan->slots.size());
    std::iota(plan->by_name.begin(), plan->by_name.end(), std::size_t(0));
    std::sort(plan->by_name.begin(), plan->by_name.end(), [&](std::size_t a, std::size_t b) {
        return plan->slots[a].name < plan->slots[b].name;
    });
    return plan;
}

std::unique_ptr<std::vector<Step>> build_layout(const std::string& model) {
    const params::spec::InstanceMap& counts = params::spec::INSTANCES();
    const std::vector<std::string> subs = gt1000::fx_subblocks();
    auto steps = std::make_unique<std::vector<Step>>();
    auto add = [&](std::string_view block, int n, Step::Kind kind) {
        steps->push_back({std::string(block), n, block_key(block, n), kind});
    };
    for (std::string_view block : gt1000::PATCH_BLOCKS) {
        const int* count = counts.get(std::string(block));
        for (int n = 1; n <= (count ? *count : 1); ++n) {
            if (!params::address::has_address(block, n) ||
                !params::models::instance_available(block, n, model))
                continue;
            add(block, n, Step::Kind::block);
            if (block == "PatchFx")
                for (const std::string& sub : subs)
                    if (params::address::has_address(sub, n)) add(sub, n, Step::Kind::fx_sub);
            if (block == "PatchMstDelay") add("PatchMstDelay2", 1, Step::Kind::companion);
        }
    }
    return steps;
}

// The plans of the database in use, per model. A test that swaps the DATA
// folder gets a new database object (the old one is never freed), so the
// plans follow it by its address.
class Plans {
public:
    std::shared_ptr<const BlockPlan> block(std::string_view block, const std::string& model) {
        std::lock_guard lock(mutex_);
        PerModel& m = current(model);
        auto it = m.blocks.find(block);
        if (it == m.blocks.end())
            it = m.blocks.emplace(std::string(block), build_plan(block, model)).first;
        return it->second;
    }

    std::shared_ptr<const std::vector<Step>> layout(const std::string& model) {
        std::lock_guard lock(mutex_);
        PerModel& m = current(model);
        if (!m.layout) m.layout = build_layout(model);
        return m.layout;
    }

private:
    struct PerModel {
        std::map<std::string, std::shared_ptr<const BlockPlan>, std::less<>> blocks;
        std::shared_ptr<const std::vector<Step>> layout;
    };

    PerModel& current(const std::string& model) {
        const params::spec::ParamDatabase* db = &params::spec::load_spec();
        if (db != db_) {
            per_model_.clear();
            db_ = db;
        }
        return per_model_[model];
    }

    std::mutex mutex_;
    const params::spec::ParamDatabase* db_ = nullptr;
    std::map<std::string, PerModel> per_model_;
};

Plans& plans() {
    static Plans p;
    return p;
}

// Drops the read cache when a read ends, however it ends.
struct ReadCacheReset {
    std::optional<std::map<Piece, GT1000::Bytes>>& cache;
    ~ReadCacheReset() { cache.reset(); }
};

}  // namespace

BlockValues GT1000::read_block(std::string_view block, int inst, const Area& area) {
    const std::int64_t at = gt1000::block_address(block, inst, area);
    const std::string m = model();
    const auto plan = plans().block(block, m);
    const Bytes data = request(at, plan->size, plan->cuts);
    if (block == "PatchAssign") _assign_blocks[{inst, area}] = data;

    BlockValues values;
    values.reserve(plan->slots.size());
    std::int64_t time_raw = 0;
    for (std::size_t i = 0; i < plan->slots.size(); ++i) {
        const Slot& s = plan->slots[i];
        const std::int64_t raw = params::address::decode(
            *s.entry, std::span<const std::uint8_t>(data).subspan(s.offset, s.width));
        if (i == plan->time) time_raw = raw;
        values.insert_or_assign(s.name, s.display(raw));
    }

    // In the context's own key order each value lands next to the one before,
    // so a context that already knows the block is updated without searching.
    auto& known = ctx[area];
    const std::string name_of_block(block);
    auto at_key = known.end();
    for (std::size_t i : plan->by_name) {
        const auto& [name, value] = values.nth(i);
        at_key = std::next(known.insert_or_assign(at_key, ParamKey{name_of_block, name}, value));
    }

    if (plan->time) {
        // The unit numbers the note lengths right after the type's longest
        // time; the program keeps them at NOTE_BASE + k whatever the type.
        const Json* type = plan->type ? &values.nth(*plan->type).second : nullptr;
        bool x2 = false;
        if (type && *type == "SDE-3000") {
            const BlockValues companion = read_block("PatchMstDelay2", 1, area);
            const Json* found = companion.get("TIMEx2");
            x2 = found != nullptr && *found == "ON";
        }
        const std::string label =
            type && type->is_string() ? type->get<std::string>() : std::string();
        const Slot& time = plan->slots[*plan->time];
        Json shown = time.display(params::mdly_time::from_device(time_raw, label, x2));
        known.insert_or_assign({name_of_block, time.name}, shown);
        (values.begin() + std::ptrdiff_t(*plan->time))->second = std::move(shown);
    }
    return values;
}

void GT1000::forget_assigns() {
    _assign_blocks.clear();
}

std::vector<Piece> GT1000::_patch_pieces(const Area& area, bool light) {
    const std::string m = model();
    std::vector<Piece> out;
    auto add = [&](const std::vector<Piece>& pieces) {
        out.insert(out.end(), pieces.begin(), pieces.end());
    };
    for (const Step& step : *plans().layout(m)) {
        if (light && step.kind == Step::Kind::fx_sub) continue;
        const auto plan = plans().block(step.block, m);
        add(_pieces(gt1000::block_address(step.block, step.inst, area), plan->size, plan->cuts));
    }
    out.emplace_back(gt1000::block_address("PatchCommon", 1, area), 16);
    if (area.is_temp()) {
        out.emplace_back(stompbox::TEMP_STOMP, stompbox::TEMP_STOMP_SIZE);
        out.emplace_back(stompbox::TEMP_STOMP_2, stompbox::TEMP_STOMP_2_SIZE);
        out.emplace_back(stompbox::TEMP_STOMP_3, stompbox::TEMP_STOMP_3_SIZE);
    }
    return out;
}

Patch GT1000::_read_patch(const Area& area, bool light) {
    const auto layout = plans().layout(model());
    Patch patch;
    std::vector<std::pair<std::string, int>> pending;
    // Growing the map would move every block read so far.
    patch.blocks.reserve(layout->size());
    std::optional<std::string_view> in_use;
    for (const Step& step : *layout) {
        if (step.kind == Step::Kind::fx_sub && light && step.block != in_use) {
            pending.emplace_back(step.block, step.inst);
            continue;
        }
        BlockValues values = read_block(step.block, step.inst, area);
        if (step.block == "PatchFx") {
            const Json* type = values.get("TYPE");
            in_use = type != nullptr && type->is_string()
                         ? params::prompt::fx_type_block(type->get_ref<const std::string&>())
                         : std::nullopt;
        }
        patch.blocks.insert_or_assign(step.key, std::move(values));
    }
    patch.name = read_name(area);
    if (area.is_temp()) patch.stompbox = read_stompbox_use(&patch.blocks);
    if (light) patch.pending = std::move(pending);
    return patch;
}

Patch GT1000::read_patch(const Area& area, bool light) {
    forget_assigns();
    const ReadCacheReset reset{_cache};
    // The piece list costs a tenth of a whole read; only a pipelined link
    // uses it.
    if (pipeline != 0) _prefetch(_patch_pieces(area, light));
    return _read_patch(area, light);
}

PatchBlocks GT1000::read_blocks(const std::vector<std::pair<std::string, int>>& items,
                                const Area& area) {
    const ReadCacheReset reset{_cache};
    const std::string m = model();
    if (pipeline != 0) {
        std::vector<Piece> pieces;
        for (const auto& [block, n] : items) {
            const std::int64_t at = gt1000::block_address(block, n, area);
            const auto plan = plans().block(block, m);
            for (const Piece& p : _pieces(at, plan->size, plan->cuts)) pieces.push_back(p);
        }
        _prefetch(pieces);
    }
    PatchBlocks out;
    for (const auto& [block, n] : items)
        out.insert_or_assign(block_key(block, n), read_block(block, n, area));
    return out;
}

}  // namespace zelvane::device
