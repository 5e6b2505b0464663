// A second PJLink client, written by others (the npm "pjlink" package), run
// against pjsim: "set" powers on, switches to the first digital input and
// reads back; "read" only reads. Prints one JSON object.
// Usage: node npm_client.js MODULE_DIR set|read HOST PORT [PASSWORD]
const [moduleDir, mode, host, port, password] = process.argv.slice(2);
const PJLink = require(moduleDir);
const projector = new PJLink(host, Number(port), password || undefined);
const result = {};

function step(name, run) {
    return new Promise((resolve, reject) => {
        run((err, value) => {
            if (err) return reject(new Error(name + ': ' + err.message));
            result[name] = value === undefined ? true : value;
            resolve();
        });
    });
}

(async () => {
    if (mode === 'set') {
        await step('powerOn', (cb) => projector.powerOn(cb));
        await step('setInput', (cb) => projector.setInput({source: 'digital', channel: 1}, cb));
    }
    await step('power', (cb) => projector.getPowerState(cb));
    await step('input', (cb) => projector.getInput(cb));
    await step('mute', (cb) => projector.getMute(cb));
    await step('lamps', (cb) => projector.getLamps(cb));
    await step('name', (cb) => projector.getName(cb));
    projector.disconnect();
    console.log(JSON.stringify(result));
})().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
