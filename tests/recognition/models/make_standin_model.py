#!/usr/bin/python3
"""Wraps a face-embedding network (1 x 3 x 112 x 112 -> 512, inputs scaled to
(v - 127) / 128 in BGR order) into a stand-in with the contract of the
product's recognition model, for tests on real faces:

  input  "input_image": 1 x 3 x 112 x 112, raw 0...255 values in RGB order
  output "embedding":   1 x 128, the 512 features through a fixed random
                        projection (seeded, so every build makes the same one)

The scaling is added in front of the network, and the colour order is folded
into the first convolution by reordering its input-channel weights.

usage: make_standin_model.py NETWORK.onnx OUT.onnx

Does nothing when OUT is newer than NETWORK and this script. When NETWORK is
missing it says so and exits 0 without writing OUT: the tests that need the
stand-in then fail with the same hint.
"""
import os
import sys

PROJECTION_SEED = 20211201
NETWORK_INPUT_IN_BGR = True


def main():
    source, target = sys.argv[1], sys.argv[2]
    if not os.path.exists(source):
        print(f"stand-in recognition model: {source} is missing; run scripts/setup to fetch it")
        return
    newest_input = max(os.path.getmtime(source), os.path.getmtime(__file__))
    if os.path.exists(target) and os.path.getmtime(target) >= newest_input:
        return

    import numpy as np
    import onnx
    from onnx import TensorProto, helper, numpy_helper

    model = onnx.load(source)
    graph = model.graph
    if len(graph.input) != 1 or len(graph.output) != 1:
        raise SystemExit("expected a network with one input and one output")
    old_input = graph.input[0].name
    old_output = graph.output[0].name
    features = graph.output[0].type.tensor_type.shape.dim[1].dim_value

    initializers = {init.name: init for init in graph.initializer}
    first_conv = next(node for node in graph.node if old_input in node.input)
    if first_conv.op_type != "Conv":
        raise SystemExit("expected the network to start with a convolution")
    if NETWORK_INPUT_IN_BGR:
        weights = initializers[first_conv.input[1]]
        w = numpy_helper.to_array(weights)
        weights.CopyFrom(numpy_helper.from_array(np.ascontiguousarray(w[:, ::-1, :, :]), weights.name))

    rng = np.random.default_rng(PROJECTION_SEED)
    projection = (rng.standard_normal((features, 128)) / np.sqrt(128)).astype(np.float32)
    graph.initializer.extend([
        numpy_helper.from_array(np.array(127.0, dtype=np.float32), "standin_offset"),
        numpy_helper.from_array(np.array(1.0 / 128.0, dtype=np.float32), "standin_scale"),
        numpy_helper.from_array(projection, "standin_projection"),
    ])
    prologue = [
        helper.make_node("Sub", ["input_image", "standin_offset"], ["standin_centered"]),
        helper.make_node("Mul", ["standin_centered", "standin_scale"], [old_input]),
    ]
    epilogue = [helper.make_node("MatMul", [old_output, "standin_projection"], ["embedding"])]
    nodes = prologue + list(graph.node) + epilogue
    del graph.node[:]
    graph.node.extend(nodes)

    del graph.input[:]
    graph.input.append(helper.make_tensor_value_info("input_image", TensorProto.FLOAT, [1, 3, 112, 112]))
    del graph.output[:]
    graph.output.append(helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 128]))
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    onnx.save(model, target + ".tmp")
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
