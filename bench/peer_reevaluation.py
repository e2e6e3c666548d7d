# The peer's side of the evaluation figure: Blender's Data Transfer modifier re-evaluated on a
# grid of about a million quads, taking its UVs by topology from a copy. Beside it, ours is
# BM_QuadsModifierEvaluation in modifier_bench.
#   blender -b --factory-startup --python bench/peer_reevaluation.py
import statistics
import time

import bpy

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_grid_add(x_subdivisions=1001, y_subdivisions=1001, size=2)
target = bpy.context.active_object
if not target.data.uv_layers:
    target.data.uv_layers.new(name="UVMap")
source = target.copy()
source.data = target.data.copy()
bpy.context.collection.objects.link(source)
target.data.uv_layers.new(name="UV2")

transfer = target.modifiers.new("transfer", 'DATA_TRANSFER')
transfer.object = source
transfer.use_loop_data = True
transfer.data_types_loops = {'UV'}
transfer.loop_mapping = 'TOPOLOGY'
bpy.context.evaluated_depsgraph_get().update()

# Each change of a modifier setting makes the next update evaluate the modifier again.
times = []
for i in range(8):
    transfer.mix_factor = 1.0 if i % 2 else 0.999
    start = time.perf_counter()
    depsgraph = bpy.context.evaluated_depsgraph_get()
    depsgraph.update()
    target.evaluated_get(depsgraph).data
    times.append(time.perf_counter() - start)
print("%d quads: re-evaluation %.1f / %.1f ms (min / median)" %
      (len(target.data.polygons), min(times) * 1000, statistics.median(times) * 1000))
