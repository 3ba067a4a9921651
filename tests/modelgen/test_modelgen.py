"""Golden and error tests of the model generator."""

import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tools" / "modelgen"))
import modelgen  # noqa: E402


def generate(schema_text, out=None):
    with tempfile.TemporaryDirectory() as tmp:
        schema = pathlib.Path(tmp) / "schema"
        schema.mkdir()
        (schema / "t.toml").write_text(textwrap.dedent(schema_text))
        return modelgen.render(modelgen.load(schema))


class Golden(unittest.TestCase):
    def test_output_matches_golden_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, ROOT / "tools/modelgen/modelgen.py",
                            "--schema", HERE / "schema", "--out", tmp], check=True)
            made = sorted(p.name for p in pathlib.Path(tmp).iterdir())
            golden = sorted(p.name for p in (HERE / "golden").iterdir())
            self.assertEqual(made, golden)
            for name in made:
                self.assertEqual((pathlib.Path(tmp) / name).read_text(),
                                 (HERE / "golden" / name).read_text(), name)

    def test_output_is_deterministic_and_stale_files_go(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = pathlib.Path(tmp)
            stale = out / "Gone.h"
            stale.write_text(modelgen.BANNER.format(source="x") + "\n")
            mine = out / "Kept.h"
            mine.write_text("// hand-written\n")
            args = ["--schema", str(HERE / "schema"), "--out", tmp]
            self.assertEqual(modelgen.main(args), 0)
            first = {p.name: p.read_text() for p in out.iterdir()}
            self.assertEqual(modelgen.main(args), 0)
            self.assertEqual(first, {p.name: p.read_text() for p in out.iterdir()})
            self.assertFalse(stale.exists())
            self.assertTrue(mine.exists())


class Instantiation(unittest.TestCase):
    def test_family_templates_and_patches(self):
        files = generate("""
            [template.ref]
            class = "{prefix}_reference"
            fields = ["kind string!", "name string", "uuid string!"]
            [template.spec]
            class = "{prefix}"
            fields = ["name string", "resources {resources}!", "description string"]
            [template.status]
            class = "{prefix}_def_status"
            fields = ["name string!", "resources {status_resources}!", "description string"]

            [[family]]
            prefix = "Fam"
            records = ["ref", "spec", "status"]
            resources = "Fam_res"
            status_resources = "Fam_res_1"
            [family.patch.Fam_def_status]
            drop = ["description"]
            optional = ["name"]
            [family.patch.Fam]
            order = ["description", "resources", "name"]

            [[class]]
            name = "Fam_res"
            [[class]]
            name = "Fam_res_1"
            """)
        self.assertIn("Fam_reference.h", files)
        status = files["Fam_def_status.h"]
        self.assertIn("std::shared_ptr<Fam_res_1> m_resources;", status)
        self.assertIn("bool nameIsSet() const;", status)
        self.assertNotIn("description", status)
        spec = files["Fam.h"]
        self.assertLess(spec.index("m_description;"), spec.index("m_resources;"))
        self.assertLess(spec.index("m_resources;"), spec.index("m_name;"))


class Errors(unittest.TestCase):
    CASES = {
        "unknown kind": ('[[class]]\nname = "A"\nfields = ["x float"]', "unknown kind"),
        "unknown class": ('[[class]]\nname = "A"\nfields = ["x B"]', "unknown class B"),
        "duplicate class": ('[[class]]\nname = "A"\n[[class]]\nname = "A"', "also defined"),
        "duplicate key": ('[[class]]\nname = "A"\nfields = ["x string", "x int32"]', "duplicate keys"),
        "accessor clash": ('[[class]]\nname = "A"\nfields = ["a_b string", "aB string"]', "accessor getAB"),
        "bad key": ('[[class]]\nname = "A"\nfields = ["a-b string"]', "not usable"),
        "nesting loop": ('[[class]]\nname = "A"\nfields = ["b B"]\n[[class]]\nname = "B"\nfields = ["a A"]',
                         "nest each other"),
        "missing variable": ('[template.t]\nclass = "{prefix}_x"\nfields = ["r {resources}!"]\n'
                             '[[family]]\nprefix = "F"\nrecords = ["t"]', "no value for {resources}"),
        "patch of a missing field": ('[template.t]\nclass = "{prefix}_x"\nfields = ["a string"]\n'
                                     '[[family]]\nprefix = "F"\nrecords = ["t"]\n'
                                     '[family.patch.F_x]\ndrop = ["b"]', "missing field 'b'"),
    }

    def test_schema_mistakes_are_refused(self):
        for label, (text, message) in self.CASES.items():
            with self.subTest(label):
                with self.assertRaises(modelgen.SchemaError) as ctx:
                    generate(text)
                self.assertIn(message, str(ctx.exception))


if __name__ == "__main__":
    unittest.main()
