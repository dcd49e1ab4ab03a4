#!/usr/bin/env node
// Runs workload.json against Kuzu (npm package `kuzu`), in memory, through its Node.js API.
// Prints the same tab-separated lines as the Python runners (see bench_common.py):
//   query  median_s  ops  rows  digest
//
//   node bench_kuzu.js --n 10000 [--load copy|unwind] [--threads 0|1|..] [--prepare each|once]
//                      [--data DIR] [--workload FILE] [--dump FILE] [--only q1,q2]
// `kuzu` is resolved the usual way (a node_modules beside this file or above it, or NODE_PATH).
// --load copy: COPY FROM the data set's CSV files (Kuzu's bulk path); unwind: the workload's
//   UNWIND $rows queries in batches. --prepare each: prepare + execute every op (like an
//   execute(query, params) call); once: reuse one prepared statement per query text.
// --threads 0 keeps Kuzu's default (one per core).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const kuzu = require('kuzu');

function parseArgs(argv) {
  const a = { load: 'copy', threads: 0, prepare: 'each', workload: path.join(__dirname, 'workload.json') };
  for (let i = 2; i < argv.length; i += 2) {
    const k = argv[i].replace(/^--/, '');
    a[k] = argv[i + 1];
  }
  a.n = parseInt(a.n, 10);
  a.threads = parseInt(a.threads, 10);
  if (!a.n) throw new Error('--n is required');
  a.data = a.data || path.join(os.tmpdir(), 'tarn-bench', 'n' + a.n);
  return a;
}

const args = parseArgs(process.argv);
const W = JSON.parse(fs.readFileSync(args.workload, 'utf8'));
const timing = Object.assign({}, W.timing);
if (args.passes) timing.passes = parseInt(args.passes, 10);
if (args.budget) timing.budget_s = parseFloat(args.budget);
const only = args.only ? new Set(args.only.split(',')) : null;

// ---- data set ------------------------------------------------------------------
function ensureData() {
  const meta = path.join(args.data, 'meta.json');
  let ok = false;
  if (fs.existsSync(meta)) {
    const m = JSON.parse(fs.readFileSync(meta, 'utf8'));
    ok = m.n === args.n && JSON.stringify(sortKeys(m.graph)) === JSON.stringify(sortKeys(W.graph));
  }
  if (!ok) {
    execFileSync('python3', [path.join(__dirname, 'gen_graph.py'), '--n', String(args.n), '--data', args.data,
      '--workload', args.workload], { stdio: ['ignore', 'ignore', 'inherit'] });
  }
}
function sortKeys(o) { const r = {}; for (const k of Object.keys(o).sort()) r[k] = o[k]; return r; }
function readCsv(file, conv) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  const head = lines[0].split(',');
  const out = [];
  for (let i = 1; i < lines.length; i++) {
    if (!lines[i]) continue;
    const f = lines[i].split(',');
    const row = {};
    head.forEach((h, j) => { row[h] = conv[h](f[j]); });
    out.push(row);
  }
  return out;
}

// ---- canonical rows and digest (same rules as bench_common.py) ------------------
function canonValue(v, typ) {
  if (v === null || v === undefined) return 'null';
  if (typ === 'float') return Number(v).toFixed(6);
  if (typ === 'int') return String(v);
  return JSON.stringify(v);
}
function canonRows(rowsPerParam, columns) {
  return rowsPerParam.map(rows => rows.map(row => row.map((v, i) => canonValue(v, columns[i][1])).join('|')).join('\n')).join('\n#\n');
}
function digest(rowsPerParam, columns) {
  return crypto.createHash('sha1').update(canonRows(rowsPerParam, columns), 'utf8').digest('hex').slice(0, 12);
}
function emit(name, medianS, ops, rows, dig) {
  process.stdout.write(`${name}\t${fmt(medianS)}\t${ops}\t${rows}\t${dig}\n`);
}
function fmt(x) { return Number(x.toPrecision(6)).toString(); }
function comment(t) { process.stdout.write(`# ${t}\n`); }
function median(xs) {
  const s = xs.slice().sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}
function now() { return Number(process.hrtime.bigint()) / 1e9; }
function rssMb() { return process.memoryUsage().rss / (1024 * 1024); }

// ---- engine ---------------------------------------------------------------------
const db = new kuzu.Database(':memory:');
const conn = new kuzu.Connection(db);
// The thread count must be set after init: a count set before a synchronous init is kept
// aside by the JS wrapper and never applied (it applies it only on its asynchronous init).
conn.initSync();
if (args.threads > 0) conn.setMaxNumThreadForExec(args.threads);
const cache = new Map();

function prepare(cypher) {
  const ps = conn.prepareSync(cypher);
  if (!ps.isSuccess()) throw new Error(ps.getErrorMessage() + ' in: ' + cypher);
  return ps;
}
function run(cypher, params) {
  let ps;
  if (args.prepare === 'once') {
    ps = cache.get(cypher);
    if (!ps) { ps = prepare(cypher); cache.set(cypher, ps); }
  } else {
    ps = prepare(cypher);
  }
  const res = conn.executeSync(ps, params || {});
  const rows = res.getAllSync();
  res.close();
  return rows;
}
function asArrays(objs, columns) { return objs.map(o => columns.map(c => o[c[0]])); }

// ---- write-cycle parameters (same rules as bench_common.py) ---------------------
function genValue(pattern, rnd, persons) {
  if (!(pattern && typeof pattern === 'object' && '$gen' in pattern)) return pattern;
  const C = W.cycle, G = W.graph, b = C.batch, lo = C.id_base + rnd * b;
  switch (pattern.$gen) {
    case 'new_persons': {
      const span = G.age_max - G.age_min + 1;
      return Array.from({ length: b }, (_, i) => ({ id: lo + i, name: 'New ' + (lo + i), age: G.age_min + (lo + i) % span }));
    }
    case 'new_knows': {
      const span = G.since_max - G.since_min + 1;
      return Array.from({ length: b }, (_, i) => ({ src: lo + i, dst: (i * 7919 + rnd * 104729) % 10000, since: G.since_min + i % span }));
    }
    case 'existing_persons':
      return Array.from({ length: pattern.count }, (_, i) => {
        const p = persons[((rnd * pattern.count + i) * pattern.stride) % 10000];
        return { id: p.id, name: p.name, age: p.age };
      });
    case 'batch_lo': return lo;
    case 'batch_hi': return lo + b;
    default: throw new Error('unknown $gen ' + pattern.$gen);
  }
}
function genParams(params, rnd, persons) {
  const o = {};
  for (const k of Object.keys(params)) o[k] = genValue(params[k], rnd, persons);
  return o;
}

// ---- main -----------------------------------------------------------------------
function main() {
  if (args.n < W.requires_n_at_least) throw new Error('N must be at least ' + W.requires_n_at_least);
  ensureData();
  const pkgFile = path.join(path.dirname(require.resolve('kuzu')), 'package.json');
  const pkg = JSON.parse(fs.readFileSync(pkgFile, 'utf8'));
  comment(`engine kuzu npm ${pkg.version} (library ${kuzu.VERSION}, storage ${kuzu.STORAGE_VERSION}), node ${process.version}, ${os.cpus().length} cores`);
  const effective = run("CALL current_setting('threads') RETURN *")[0].threads;
  comment(`n ${args.n} load ${args.load} threads ${effective}${args.threads > 0 ? '' : ' (default)'} prepare ${args.prepare}`);
  if (args.threads > 0 && Number(effective) !== args.threads) throw new Error(`asked for ${args.threads} threads, kuzu runs ${effective}`);
  const persons = readCsv(path.join(args.data, 'persons.csv'), { id: Number, name: String, age: Number });
  for (const q of W.schema.kuzu) run(q);

  comment(`rss_before_load_mb ${rssMb().toFixed(1)}`);
  if (args.load === 'copy') {
    let t0 = now();
    run(`COPY Person FROM '${path.join(args.data, 'persons.csv')}' (HEADER=true)`);
    emit('load_copy_persons', now() - t0, 1, persons.length, '-');
    t0 = now();
    run(`COPY KNOWS FROM '${path.join(args.data, 'knows.csv')}' (HEADER=true)`);
    const nk = run('MATCH ()-[r:KNOWS]->() RETURN count(*) AS n')[0].n;
    emit('load_copy_knows', now() - t0, 1, nk, '-');
  } else {
    const knows = readCsv(path.join(args.data, 'knows.csv'), { src: Number, dst: Number, since: Number });
    const B = W.load.batch;
    for (const [name, rows, q] of [['load_unwind_persons', persons, W.load.persons], ['load_unwind_knows', knows, W.load.knows]]) {
      const t0 = now();
      for (let i = 0; i < rows.length; i += B) run(q, { rows: rows.slice(i, i + B) });
      emit(name, now() - t0, 1, rows.length, '-');
    }
  }
  comment(`rss_after_load_mb ${rssMb().toFixed(1)}`);

  const dump = {};
  for (const q of W.queries) {
    if (only && !only.has(q.name)) continue;
    const cypher = (q.dialect && q.dialect.kuzu) || q.cypher;
    if (cypher !== q.cypher) comment(`${q.name} runs the kuzu dialect form: ${cypher}`);
    const checked = q.params.map(p => asArrays(run(cypher, p), q.columns));
    const times = [];
    let spent = 0;
    const total = timing.passes * q.params.length;
    for (let k = 0; k < total; k++) {
      const p = q.params[k % q.params.length];
      const t0 = now();
      run(cypher, p);
      const dt = now() - t0;
      times.push(dt);
      spent += dt;
      if (spent > timing.budget_s) break;
    }
    emit(q.name, median(times), times.length, checked.reduce((s, r) => s + r.length, 0), digest(checked, q.columns));
    dump[q.name] = checked;
  }

  if (!only || only.has('cycle')) {
    const C = W.cycle;
    const times = Object.fromEntries(C.steps.map(s => [s.name, []]));
    const tStart = now();
    let done = 0;
    for (let rnd = 0; rnd < timing.cycle_rounds; rnd++) {
      for (const s of C.steps) {
        const p = genParams(s.params, rnd, persons);
        const t0 = now();
        run(s.cypher, p);
        times[s.name].push(now() - t0);
      }
      done++;
      if (now() - tStart > timing.cycle_budget_s) break;
    }
    for (const s of C.steps) {
      const ts = times[s.name];
      const counted = ts.length > 1 ? ts.slice(1) : ts;
      emit(s.name, median(counted), counted.length, 0, '-');
    }
    const rows = asArrays(run(C.check.cypher), C.check.columns);
    emit(C.check.name, 0, 0, rows.length, digest([rows], C.check.columns));
    comment(`${C.check.name}: ${JSON.stringify(rows)} (rounds run: ${done})`);
  }
  comment(`rss_end_mb ${rssMb().toFixed(1)}`);
  if (args.dump) fs.writeFileSync(args.dump, JSON.stringify(dump));
}

main();
