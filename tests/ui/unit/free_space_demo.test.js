// The demo machine behind "Liberar espacio": what it plays so that every branch of the screen can
// be reached without Windows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDemoBackend } from '../../../ui/js/demo.js';

const ps = (d, name, args = {}) => d.call('ps', { name, args });

test('files moved to the Recycle Bin leave the search and fill the bin; an open file and unknown paths stay', async () => {
  const d = createDemoBackend({ storage: null, delayScale: 0 });
  const found = await ps(d, 'bigfiles');
  const [iso] = found.oldDownloads;
  const locked = found.big.find((f) => f.name === 'Curso Excel.mkv');
  const binBefore = (await ps(d, 'junk_scan')).cats.find((c) => c.id === 'recycle').bytes;
  const r = await ps(d, 'recycle', { paths: [iso.path, locked.path, 'C:\\Windows\\..\\x', 7] });
  assert.deepEqual(r, { ok: true, done: [iso.path], failed: [locked.path, 'C:\\Windows\\..\\x', 7], bytes: iso.bytes });
  const again = await ps(d, 'bigfiles');
  assert.equal(again.oldDownloads.some((f) => f.path === iso.path), false);
  assert.equal(again.big.some((f) => f.path === locked.path), true);
  assert.equal((await ps(d, 'junk_scan')).cats.find((c) => c.id === 'recycle').bytes, binBefore + iso.bytes);
  // Moving it twice moves nothing.
  assert.deepEqual((await ps(d, 'recycle', { paths: [iso.path] })).done, []);
});

test('the scan reports a pending restart when a test asks for it, and Windows\' own categories unmeasured', async () => {
  const d = createDemoBackend({ storage: null, delayScale: 0 });
  let scan = await ps(d, 'junk_scan');
  assert.equal(scan.rebootPending, false);
  assert.ok(scan.cats.filter((c) => c.admin).every((c) => c.partial && c.bytes === 0));
  d.state.rebootPending = true;
  scan = await ps(d, 'junk_scan');
  assert.equal(scan.rebootPending, true);
});
