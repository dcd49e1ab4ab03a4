"""Map parameters keep every key's own text, however the key objects are shared or made."""
import tarn


class Key(str):
    pass


def test_keys_shared_across_rows_or_not_keep_their_texts():
    many = {"k%d" % i: i for i in range(40)}  # more keys than are remembered by object
    rows = [{"id": 1, "name": "a"}, {"name": "b", "id": 2}, {Key("id"): 3, "name": "c"},
            dict(many), {"".join(["i", "d"]): 4, "name": "d"}]
    got = tarn.Graph().execute("UNWIND $rows AS r RETURN r AS r", {"rows": rows}).to_list()
    assert [row["r"] for row in got] == [
        {"id": 1, "name": "a"}, {"name": "b", "id": 2}, {"id": 3, "name": "c"}, many,
        {"id": 4, "name": "d"}]
