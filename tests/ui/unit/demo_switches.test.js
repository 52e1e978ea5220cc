// The demo machine's switches: every answer in a shape the shipped scripts write, and a machine
// that remembers what was changed, as the screens' browser tests rely on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { switchesState, createSwitches, USER_PLAN, MAX_PLAN } from '../../../ui/js/demo_switches.js';
import fs from 'node:fs';
import path from 'node:path';
import { shippedScripts, PS_DIR } from '../support/script_results.js';

const keys = (o) => Object.keys(o).sort();
const shapesOf = (name) => shippedScripts().find((s) => s.name === name).shapes.map((sh) => JSON.stringify(keys(sh)));

// "on" and "off" compute their `ok`, which the shared reader (it looks for `ok = $true`) skips:
// their one-line results are read here.
function computedOkShapes(name) {
  const text = fs.readFileSync(path.join(PS_DIR, `${name}.ps1`), 'utf8');
  return [...text.matchAll(/@\{ ok = \((.*)\}\s*$/gm)].map((m) => JSON.stringify(['ok', ...[...m[1].matchAll(/; (\w+) = /g)].map((k) => k[1])].sort()));
}

test('every mode of dns_block and both optimize answers have a shape of the shipped scripts', () => {
  const sw = switchesState();
  const d = createSwitches(sw);
  const dns = [...shapesOf('dns_block'), ...computedOkShapes('dns_block')];
  assert.equal(dns.length, 4, 'the four results of the script are found');
  const on = d.dns({ mode: 'on' });
  for (const r of [d.dns({}), d.dns({ mode: 'get', verify: true }), d.dns({ mode: 'bench' }), on, d.dns({ mode: 'off', backup: on.backup, dohAdded: on.dohAdded })]) {
    assert.ok(dns.includes(JSON.stringify(keys(r))), JSON.stringify(keys(r)));
  }
  assert.deepEqual(d.dns({ mode: 'x' }), { ok: false, error: 'modo desconocido' });
  const opt = shapesOf('optimize');
  const act = d.optimize({ on: true }, 1);
  assert.ok(opt.includes(JSON.stringify(keys(act))));
  assert.ok(opt.includes(JSON.stringify(keys(d.optimize({ on: false, backup: act.backup }, 2)))));
  assert.equal(act.backup.values.length, 21);
  for (const v of act.backup.values) assert.deepEqual(keys(v), ['exists', 'k', 'n', 'p', 'v']);
});

test('the machine remembers: own servers back in order, a second "on" records automatic, our DoH entries removed', () => {
  const sw = switchesState();
  const d = createSwitches(sw);
  const first = d.dns({ mode: 'on' });
  assert.deepEqual(first.backup.map((b) => b.v4), ['', '192.168.1.10,8.8.8.8']);
  assert.equal(first.dohAdded.length, 4);
  const get = d.dns({ mode: 'get', verify: true });
  assert.deepEqual([get.on, get.any, get.verified], [true, true, true]);
  const second = d.dns({ mode: 'on' });
  assert.deepEqual(second.backup.map((b) => b.v4), ['', '']);
  assert.deepEqual(second.dohAdded, [], 'registrations that exist are not listed again');
  d.dns({ mode: 'off', backup: first.backup, dohAdded: first.dohAdded });
  assert.deepEqual([...sw.servers.values()].map((s) => s.v4), ['', '192.168.1.10,8.8.8.8']);
  assert.equal(sw.doh.size, 0);
  assert.equal(d.dns({ mode: 'get' }).any, false);

  // Windows 10 registers no encrypted DNS; "off" without a record still clears the service.
  sw.win11 = false;
  assert.deepEqual(d.dns({ mode: 'on' }).dohAdded, []);
  assert.deepEqual(d.dns({ mode: 'off', backup: [], dohAdded: [] }).restored, ['Wi-Fi', 'Ethernet']);
  assert.deepEqual([...sw.servers.values()].map((s) => s.v4), ['', '']);
});

test('optimize copies the machine as it is, and power_apply moves its plan', () => {
  const sw = switchesState();
  const d = createSwitches(sw);
  const first = d.optimize({ on: true }, 1).backup;
  assert.equal(first.powerScheme, USER_PLAN);
  assert.deepEqual(first.values.find((v) => v.n === 'UserPreferencesMask').v, '9e3e078012000000');
  assert.equal(d.powerApply({ mode: 'max', original: USER_PLAN }), null);
  const second = d.optimize({ on: true }, 2).backup;
  assert.equal(second.powerScheme, MAX_PLAN);
  assert.equal(second.values.find((v) => v.n === 'MenuShowDelay').v, '100');
  d.powerApply({ mode: 'normal', original: null });
  assert.equal(sw.plan, USER_PLAN);
  assert.deepEqual(sw.powerApplied, [{ mode: 'max', original: USER_PLAN }, { mode: 'normal', original: null }]);
});
