#!/usr/bin/python3
"""Writes the small ONNX models that the embedder tests load through the real
OpenCV runtime in place of the recognition model, each as <out>/<case>.onnx.

  linear         embedding[j] = sum_i m[i] * W[i][j], where m holds the means of
                 the 8 x 8 blocks of each colour plane (3 x 14 x 14 = 588 values
                 in plane, row, column order)
  short_output   the same map with 127 outputs
  no_embedding   the same map, its output named "features"
  zeros          128 zeros whatever the input
  other_input    the linear map, its input named "data"
  not_a_model    a file that is not ONNX

W is the closed form in embedder_test_models.h; keep both in step.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SIDE = 112
BLOCK = 8
MEANS = 3 * (SIDE // BLOCK) ** 2


def weight(i, j):
    return float(((i * 31 + j * 17) % 11) - 5) / 8.0


def build(count, output_name="embedding", input_name="input_image", scale=None):
    inp = helper.make_tensor_value_info(input_name, TensorProto.FLOAT, [1, 3, SIDE, SIDE])
    out = helper.make_tensor_value_info(output_name, TensorProto.FLOAT, [1, count])
    shape = numpy_helper.from_array(np.array([1, MEANS], dtype=np.int64), "flat_shape")
    w = np.array([[weight(i, j) for j in range(count)] for i in range(MEANS)], dtype=np.float32)
    if scale is not None:
        w = w * np.float32(scale)
    nodes = [
        helper.make_node("AveragePool", [input_name], ["means"], kernel_shape=[BLOCK, BLOCK],
                         strides=[BLOCK, BLOCK]),
        helper.make_node("Reshape", ["means", "flat_shape"], ["flat"]),
        helper.make_node("MatMul", ["flat", "W"], [output_name]),
    ]
    graph = helper.make_graph(nodes, "embedder_test", [inp], [out],
                              [shape, numpy_helper.from_array(w, "W")])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 7
    onnx.checker.check_model(model)
    return model


def save(root, case, model=None, raw=None):
    os.makedirs(root, exist_ok=True)
    path = os.path.join(root, case + ".onnx")
    if model is not None:
        onnx.save(model, path + ".tmp")
    else:
        with open(path + ".tmp", "wb") as f:
            f.write(raw)
    os.replace(path + ".tmp", path)


def main():
    root = sys.argv[1]
    save(root, "linear", build(128))
    save(root, "short_output", build(127))
    save(root, "no_embedding", build(128, output_name="features"))
    save(root, "zeros", build(128, scale=0.0))
    save(root, "other_input", build(128, input_name="data"))
    save(root, "not_a_model", raw=b"this is not an ONNX model\n")


if __name__ == "__main__":
    main()
