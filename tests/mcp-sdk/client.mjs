// Drives `task serve` with the official MCP TypeScript SDK client.
// Usage: node client.mjs <task binary> <folder where the SDK is installed> <file to upload> <pace>
// The file to upload goes to a slowed storage. With <pace> "outlasts-limit" the upload takes
// several of the client's time limits for the call, which its progress keeps resetting; with
// "within-limit" the limit is long enough for the whole upload, and only the progress is checked. The environment (HOME with a signed-in configuration, TMPDIR) is passed on to the server.
// Prints "ok" and exits 0 when every check passes; exits 1 with the reason otherwise.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [, , taskBinary, sdkDir, slowFile, pace] = process.argv;
const outlastsLimit = pace === 'outlasts-limit';
const require = createRequire(path.join(path.resolve(sdkDir), 'package.json'));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { Client } = await load('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await load('@modelcontextprotocol/sdk/client/stdio.js');

const toolNames = [
  'add_project', 'add_task', 'complete_task', 'delete_file', 'download_file', 'edit_task',
  'get_file_url', 'hold_task', 'list_files', 'list_projects', 'list_tasks', 'project_invites',
  'project_members', 'remove_task', 'set_profile', 'share_project', 'show_task', 'start_task',
  'upload_file',
];
const hints = { readOnlyHint: false, destructiveHint: true, idempotentHint: false, openWorldHint: true };

function textOf(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

async function main() {
  const transport = new StdioClientTransport({
    command: taskBinary,
    args: ['serve'],
    env: { ...process.env },
    stderr: 'ignore',
  });
  const client = new Client({ name: 'sdk-check', version: '1.0.0' });
  await client.connect(transport);

  // The transport keeps the child to itself; its exit status is what this check is about.
  const child = transport._process;
  assert.ok(child, 'the transport exposes no child process');
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  assert.deepEqual(client.getServerVersion(), { name: 'task-manager', version: process.env.TASK_VERSION });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), toolNames);
  for (const tool of tools) {
    assert.deepEqual(tool.annotations, hints, tool.name);
    assert.equal(tool.inputSchema.type, 'object', tool.name);
    assert.ok(Array.isArray(tool.inputSchema.required), tool.name);
  }

  const added = textOf(await client.callTool({ name: 'add_task', arguments: { title: 'SDK task', tags: 'a, b' } }));
  const match = /^Created task: SDK task \(id: (\S+)\) tags: a,b$/.exec(added);
  assert.ok(match, added);
  const id = match[1];
  assert.equal(textOf(await client.callTool({ name: 'list_tasks', arguments: {} })),
    `[ ] ${id} | SDK task | priority:medium | tags:a,b`);
  assert.equal(textOf(await client.callTool({ name: 'start_task', arguments: { id } })), 'Started: SDK task');
  assert.match(textOf(await client.callTool({ name: 'show_task', arguments: { id } })),
    new RegExp(`^Title: SDK task\nID: ${id}\nStatus: in_progress\n`));
  const missing = await client.callTool({ name: 'start_task', arguments: {} });
  assert.equal(missing.isError, true);
  assert.equal(textOf(missing), 'id is required');
  assert.equal(textOf(await client.callTool({ name: 'list_projects' })), 'No projects found.');

  const calls = [];
  for (let i = 0; i < 20; i++) {
    calls.push(i % 2 === 0
      ? client.callTool({ name: 'show_task', arguments: { id } })
      : client.callTool({ name: 'list_files', arguments: { task_id: id } }));
  }
  const answers = await Promise.all(calls);
  answers.forEach((answer, i) => {
    const text = textOf(answer);
    if (i % 2 === 0) {
      assert.ok(text.startsWith(`Title: SDK task\nID: ${id}\n`), text);
    } else {
      assert.equal(text, 'No attachments.');
    }
  });

  // Progress on a long upload keeps resetting the client's time limit until the answer.
  const limit = outlastsLimit ? 1500 : 60000;
  const size = fs.statSync(slowFile).size;
  const reports = [];
  const started = Date.now();
  const uploaded = await client.callTool(
    { name: 'upload_file', arguments: { task_id: id, file_path: slowFile } }, undefined,
    { timeout: limit, resetTimeoutOnProgress: true, onprogress: (p) => reports.push(p) });
  assert.equal(textOf(uploaded), `Uploaded ${slowFile} to task ${id}`);
  const took = Date.now() - started;
  assert.ok(!outlastsLimit || took > 2 * limit, `the upload took only ${took} ms`);
  assert.ok(reports.length >= 2, JSON.stringify(reports));
  reports.forEach((report, i) => {
    assert.equal(report.total, size, JSON.stringify(report));
    assert.ok(i === 0 || report.progress > reports[i - 1].progress, JSON.stringify(reports));
  });
  assert.equal(reports.at(-1).progress, size);

  await client.close();
  assert.deepEqual(await exited, { code: 0, signal: null });
  console.log('ok');
}

main().then(() => process.exit(0), (error) => {
  console.error(error && error.stack ? error.stack : String(error));
  process.exit(1);
});
