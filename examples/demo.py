"""A short tour of tarn: create a graph and look at it."""
import tarn

print("tarn", tarn.__version__)
